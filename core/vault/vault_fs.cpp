#include "core/vault/vault_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kova::vault {

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }
std::string errno_text() { return errno_text(errno); }

namespace {

Result<UniqueFd> open_dir_nofollow(int at, const char* name) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(errno_text());
  return UniqueFd(fd);
}

}  // namespace

Result<UniqueFd> open_vault_root(const std::filesystem::path& root) {
  if (root.empty() || !root.is_absolute()) return fail("the day vault has no folder");
  // Parents are the user's own data folders; only the root itself must not
  // be a link.
  std::error_code ec;
  const std::filesystem::path parent = root.parent_path();
  std::filesystem::create_directories(parent, ec);
  if (ec) return fail(ec.message());
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_text());
  struct stat st{};
  if (::lstat(root.c_str(), &st) != 0) return fail(errno_text());
  if (S_ISLNK(st.st_mode)) return fail("the day vault folder is a link");
  if (!S_ISDIR(st.st_mode)) return fail("the day vault folder is not a folder");
  if (st.st_uid != ::geteuid()) return fail("the day vault folder belongs to another user");
  auto fd = open_dir_nofollow(AT_FDCWD, root.c_str());
  if (!fd) return fd;
  struct stat st2{};
  if (::fstat(fd->get(), &st2) != 0) return fail(errno_text());
  if (st2.st_ino != st.st_ino || st2.st_dev != st.st_dev || st2.st_uid != ::geteuid())
    return fail("the day vault folder changed while it was opened");
  if ((st2.st_mode & 077) != 0 && ::fchmod(fd->get(), 0700) != 0) return fail(errno_text());
  return fd;
}

Result<UniqueFd> open_subfolder(int dir, const std::string& name) {
  return open_dir_nofollow(dir, name.c_str());
}

bool is_real_folder(int dir, const std::string& name) {
  struct stat st{};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

Result<std::vector<std::string>> list_folder(int dir) {
  const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return fail(errno_text());
  DIR* d = ::fdopendir(copy);
  if (!d) {
    const int err = errno;
    ::close(copy);
    return fail(errno_text(err));
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  const int err = errno;
  ::closedir(d);
  if (err != 0) return fail(errno_text(err));
  return names;
}

bool remove_entry_at(int dir, const std::string& name) {
  if (!is_real_folder(dir, name)) return ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
  auto sub = open_subfolder(dir, name);
  if (!sub) return false;
  bool ok = true;
  if (auto names = list_folder(sub->get())) {
    for (const std::string& n : *names) ok = remove_entry_at(sub->get(), n) && ok;
  } else {
    ok = false;
  }
  sub = UniqueFd();
  if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok;
}

Result<std::vector<uint8_t>> read_file_at(int dir, const std::string& name) {
  UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail(errno_text());
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return fail(errno_text());
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text());
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

Result<void> write_all(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text());
    }
    if (n == 0) return fail(errno_text(EIO));
    done += static_cast<size_t>(n);
  }
  return {};
}

Result<void> sync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return fail(errno_text());
  }
  return {};
}

}  // namespace kova::vault
