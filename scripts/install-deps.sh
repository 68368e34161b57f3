#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Only missing packages are installed; quiet when everything is present.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ make pkg-config
  # the linker of the sanitized test, ThreadSanitizer and fuzz builds
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the instruction count of an empty frame ('make bench')
  valgrind
  # fuzzing (libFuzzer)
  clang libclang-rt-14-dev
  # libcrypto: the engine's AES, SHA-2 and RSA arithmetic, and the reference
  # the cryptography tests and benchmarks compare against
  libssl-dev
  # HTTP (and the loopback server the network tests start)
  libcurl4-openssl-dev libcpp-httplib-dev
  # the games network's matches (UDP transport)
  libenet-dev
  # files: zip archives, XML (the XML benchmark compares against pugixml)
  libzip-dev zip libtinyxml-dev libpugixml-dev
  # JSON documents (the cloud key-value store file, the online service)
  libjsoncpp-dev
  # sound: Ogg Vorbis decoding (integer decoder) and output; the encoder and
  # the float decoder serve the tools, tests and benchmarks
  libvorbisidec-dev libvorbis-dev libogg-dev libopenal-dev
  # pictures: PNG, JPEG and other files (stb_image is a benchmark reference)
  libfreeimage-dev libpng-dev libstb-dev
  # vector images: the rasteriser; the SVG peer the tests and benchmarks
  # compare against (its command-line tool and its library with cairo)
  libagg-dev librsvg2-bin librsvg2-dev libcairo2-dev
  # a decimal-comma locale compiled by the number-parsing tests (localedef)
  locales
  # window, input and OpenGL ES 2.0 on Mesa (llvmpipe needs no GPU)
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  # a real window in tests: an X server in memory, synthetic keys and clicks,
  # and mouse drags through the server's test extension
  xvfb xauth xdotool libxtst-dev
  # text: font rasterising, Unicode conversion and Arabic shaping
  libfreetype-dev libicu-dev
  # the game's fonts (copied into the data folder by the build)
  fonts-dejavu-core fonts-noto-core fonts-droid-fallback fonts-nanum
  # the vertex-array reference of the 2-D batcher benchmark ('make bench')
  libsfml-dev
  # the model-loading reference of the model benchmark ('make bench')
  libassimp-dev
  # the matrix reference of the UI transform benchmark ('make bench')
  libglm-dev
  # the tessellator the ear-clipping benchmark compares against ('make bench')
  libglu1-mesa-dev
  # media views: the video player, the embedded web view (GTK on X11), and
  # the encoder (VP8 and Vorbis in WebM) the build makes the test clips and
  # the game's own clip with
  libmpv-dev libwebkit2gtk-4.1-dev ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
