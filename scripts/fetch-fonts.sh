#!/usr/bin/env bash
# Gathers the font files the terminal embeds into .cache/fonts as TTF/OTF.
# Debian's font packages give Inter, Noto (Arabic), JetBrains Mono and Sora; the
# npm registry gives Space Grotesk, IBM Plex and the icon face. npm always runs
# with --ignore-scripts: some font packages start telemetry otherwise.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/.cache/fonts"
npm_dir="$here/.cache/npm-fonts"
stamp="$out/.complete-v1"
[ -f "$stamp" ] && exit 0
mkdir -p "$out" "$npm_dir"

copy_first() { # dest, candidates...
  local dest="$1"; shift
  for f in "$@"; do
    if [ -f "$f" ]; then cp "$f" "$out/$dest"; return 0; fi
  done
  echo "fetch-fonts: none of $* found" >&2; return 1
}

copy_first Inter-Regular.otf /usr/share/fonts/opentype/inter/Inter-Regular.otf
copy_first Inter-Medium.otf /usr/share/fonts/opentype/inter/Inter-Medium.otf
copy_first Inter-SemiBold.otf /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
copy_first Inter-Bold.otf /usr/share/fonts/opentype/inter/Inter-Bold.otf
copy_first NotoSansArabic-Regular.ttf /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf
copy_first NotoSansArabic-Bold.ttf /usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf
copy_first NotoKufiArabic-Regular.ttf /usr/share/fonts/truetype/noto/NotoKufiArabic-Regular.ttf
copy_first NotoKufiArabic-Bold.ttf /usr/share/fonts/truetype/noto/NotoKufiArabic-Bold.ttf
copy_first JetBrainsMono-Regular.ttf /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf
copy_first JetBrainsMono-Bold.ttf /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf
copy_first Sora-Regular.otf /usr/share/fonts/opentype/sora/Sora-Regular.otf
copy_first Sora-Bold.otf /usr/share/fonts/opentype/sora/Sora-Bold.otf

cd "$npm_dir"
[ -f package.json ] || echo '{"name":"kova-fonts","private":true}' > package.json
npm install --ignore-scripts --no-audit --no-fund --silent \
  @fontsource/space-grotesk@5.3.1 @ibm/plex-sans@1.1.0 @ibm/plex-mono@1.1.0 \
  @ibm/plex-sans-arabic@1.1.0 lucide-static@0.460.0 >/dev/null

from_woff2() { # dest, source.woff2
  local tmp; tmp="$(mktemp -d)"
  cp "$2" "$tmp/f.woff2"
  woff2_decompress "$tmp/f.woff2" >/dev/null
  cp "$tmp/f.ttf" "$out/$1"
  rm -rf "$tmp"
}
find_one() { find "$npm_dir/node_modules/$1" -name "$2" | sort | head -n 1; }

from_woff2 SpaceGrotesk-Regular.ttf "$(find_one @fontsource/space-grotesk 'space-grotesk-latin-400-normal.woff2')"
from_woff2 SpaceGrotesk-Bold.ttf "$(find_one @fontsource/space-grotesk 'space-grotesk-latin-700-normal.woff2')"
from_woff2 IBMPlexSans-Regular.ttf "$(find "$npm_dir/node_modules/@ibm/plex-sans/fonts/complete/woff2" -name 'IBMPlexSans-Regular.woff2')"
from_woff2 IBMPlexSans-Bold.ttf "$(find "$npm_dir/node_modules/@ibm/plex-sans/fonts/complete/woff2" -name 'IBMPlexSans-Bold.woff2')"
from_woff2 IBMPlexMono-Regular.ttf "$(find "$npm_dir/node_modules/@ibm/plex-mono/fonts/complete/woff2" -name 'IBMPlexMono-Regular.woff2')"
from_woff2 IBMPlexSansArabic-Regular.ttf "$(find "$npm_dir/node_modules/@ibm/plex-sans-arabic/fonts/complete/woff2" -name 'IBMPlexSansArabic-Regular.woff2')"
from_woff2 IBMPlexSansArabic-Bold.ttf "$(find "$npm_dir/node_modules/@ibm/plex-sans-arabic/fonts/complete/woff2" -name 'IBMPlexSansArabic-Bold.woff2')"
copy_first lucide.ttf "$(find_one lucide-static 'lucide.ttf')"
touch "$stamp"
