#include "platform/sound.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <SDL2/SDL.h>

namespace kova {
namespace sound_detail {

struct AudioState {
  std::mutex mu;
  bool tried_init = false;
  bool inited = false;
  SDL_AudioDeviceID device = 0;
};

AudioState& audio_state() {
  static AudioState s;
  return s;
}

bool socket_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool alsa_playback_device_exists() {
  DIR* d = ::opendir("/dev/snd");
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    size_t len = std::strlen(n);
    if (std::strncmp(n, "pcmC", 4) == 0 && len > 0 && n[len - 1] == 'p') found = true;
  }
  ::closedir(d);
  return found;
}

// The audio back-ends worth trying, in SDL's order of preference. Trying one
// without a server or card is not harmless: the ALSA library prints its
// failure to standard error. Empty when no back-end can have a device.
std::string usable_audio_drivers() {
  std::string list;
  auto add = [&](const char* name) {
    if (!list.empty()) list += ',';
    list += name;
  };
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string run = runtime && runtime[0] == '/' ? std::string(runtime) : std::string();
  const char* pulse_server = std::getenv("PULSE_SERVER");
  if ((pulse_server && pulse_server[0]) || (!run.empty() && socket_exists(run + "/pulse/native")))
    add("pulseaudio");
  if (!run.empty() && socket_exists(run + "/pipewire-0")) add("pipewire");
  if (alsa_playback_device_exists()) add("alsa");
  return list;
}

// Starts SDL's audio. An explicit SDL_AUDIODRIVER is respected as it stands.
bool init_audio() {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  if (!chosen || !chosen[0]) {
    std::string drivers = usable_audio_drivers();
    if (drivers.empty()) return false;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
  }
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void close_device(AudioState& s) {
  if (s.device != 0) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
  }
}

}  // namespace sound_detail

Result<SoundOutcome> play_wav(std::span<const uint8_t> wav) {
  using namespace sound_detail;
  // Read the file first: a bad file is the caller's fault whether or not a
  // device exists.
  if (wav.empty() || wav.size() > 64u * 1024 * 1024)
    return fail("the sound is not a WAV file that can be played", ErrorKind::parse);
  SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  if (!rw) return fail("the sound is not a WAV file that can be played", ErrorKind::parse);
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &format, &samples, &length))
    return fail("the sound is not a WAV file that can be played", ErrorKind::parse);

  AudioState& s = audio_state();
  std::lock_guard lock(s.mu);
  if (!s.tried_init) {
    s.tried_init = true;
    s.inited = init_audio();
  }
  if (!s.inited) {
    SDL_FreeWAV(samples);
    return SoundOutcome::no_device;
  }
  close_device(s);  // a new chime does not wait for the previous one
  // Short buffers: chimes start promptly and closing the device (which
  // waits for the buffer in flight) is quick.
  format.samples = 1024;
  s.device = SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
  if (s.device == 0) {
    SDL_FreeWAV(samples);
    return SoundOutcome::no_device;
  }
  bool queued = SDL_QueueAudio(s.device, samples, length) == 0;
  SDL_FreeWAV(samples);
  if (!queued) {
    close_device(s);
    return SoundOutcome::no_device;
  }
  SDL_PauseAudioDevice(s.device, 0);
  return SoundOutcome::playing;
}

void stop_sounds() {
  using namespace sound_detail;
  AudioState& s = audio_state();
  std::lock_guard lock(s.mu);
  close_device(s);
  if (s.inited) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.inited = false;
  s.tried_init = false;
}

}  // namespace kova
