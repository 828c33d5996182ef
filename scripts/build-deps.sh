#!/usr/bin/env bash
# Builds libpng, libtiff and libjpeg-turbo (with its lossless-transform module)
# statically for both targets, and OpenCV's core, imgproc and objdetect for
# i686 alone (lm32's face detection), from Debian's bookworm source packages.
# Results go to $LM_DEPS_CACHE/<target>/<package>-<version>; a build whose
# stamp is there is reused.
set -euo pipefail

LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_DEPS_CACHE=${LM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lm-deps}
JOBS=${JOBS:-$(nproc)}

# Debian source package, upstream version we expect in bookworm.
PNG_SRC=libpng1.6  PNG_VER=1.6.39
TIFF_SRC=tiff      TIFF_VER=4.5.0
JPEG_SRC=libjpeg-turbo JPEG_VER=2.1.5
OPENCV_SRC=opencv  OPENCV_VER=4.6.0+dfsg

log() { printf '[deps] %s\n' "$*" >&2; }

fetch_source() { # name version -> prints the unpacked folder
  local name=$1 ver=$2 dir="$LM_DEPS_CACHE/src"
  mkdir -p "$dir"
  local found
  found=$(find "$dir" -maxdepth 1 -type d -name "*-$ver" -path "*/$(src_prefix "$name")*" | head -n 1)
  if [ -z "$found" ]; then
    log "fetching $name/bookworm"
    local sandbox=(); [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
    (cd "$dir" && apt-get source -qq "${sandbox[@]}" "$name/bookworm" >/dev/null)
    found=$(find "$dir" -maxdepth 1 -type d -name "*-$ver" -path "*/$(src_prefix "$name")*" | head -n 1)
  fi
  [ -n "$found" ] || { log "source of $name $ver not found after apt-get source"; exit 1; }
  echo "$found"
}

src_prefix() { case $1 in libpng1.6) echo libpng;; *) echo "$1";; esac; }

source_of() { # png|jpeg|tiff -> prints the unpacked folder
  case $1 in
    png) fetch_source "$PNG_SRC" "$PNG_VER";;
    jpeg) fetch_source "$JPEG_SRC" "$JPEG_VER";;
    tiff) fetch_source "$TIFF_SRC" "$TIFF_VER";;
    opencv) fetch_source "$OPENCV_SRC" "$OPENCV_VER";;
  esac
}

toolchain_for() { echo "$LM_ROOT/cmake/mingw-$1.cmake"; }
triplet_for() { case $1 in i686) echo i686-w64-mingw32;; x86_64) echo x86_64-w64-mingw32;; esac; }

# Configures and builds one package; with a build target given only that
# target is built (and the caller installs it), else all is built and installed.
cmake_dep() { # target prefix srcdir builddir build-target|all args...
  local target=$1 prefix=$2 src=$3 build=$4 what=$5; shift 5
  local triplet; triplet=$(triplet_for "$target")
  rm -rf "$build"; mkdir -p "$(dirname "$build")"
  cmake -S "$src" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$(toolchain_for "$target")" \
    -DLM_DEPS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
    "$@" >"$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }
  if [ "$what" != all ]; then
    cmake --build "$build" -j "$JOBS" --target "$what" >>"$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }
    return
  fi
  cmake --build "$build" -j "$JOBS" >>"$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { tail -n 40 "$build.log"; exit 1; }
}

build_png() { # target prefix
  local src; src=$(source_of png)
  cmake_dep "$1" "$2" "$src" "$LM_DEPS_CACHE/build/png-$1" all \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
}

build_jpeg() {
  local target=$1 prefix=$2 src; src=$(source_of jpeg)
  local build="$LM_DEPS_CACHE/build/jpeg-$target"
  # The static library alone, without the package's programs and documents.
  cmake_dep "$target" "$prefix" "$src" "$build" jpeg-static \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DCMAKE_ASM_NASM_COMPILER=nasm
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$build/libjpeg.a" "$prefix/lib/"
  cp "$build/jconfig.h" "$src/jerror.h" "$src/jmorecfg.h" "$src/jpeglib.h" "$prefix/include/"
  # The lossless-transform module is part of the source distribution, not of the library.
  local cc; cc="$(triplet_for "$target")-gcc-posix"
  local flags="-O2"; [ "$target" = i686 ] && flags="$flags -msse2 -mfpmath=sse"
  $cc $flags -I"$build" -I"$src" -c "$src/transupp.c" -o "$build/transupp.o"
  "$(triplet_for "$target")-ar" rcs "$prefix/lib/libtransupp.a" "$build/transupp.o"
  cp "$src/transupp.h" "$prefix/include/"
}

build_tiff() {
  local src; src=$(source_of tiff)
  cmake_dep "$1" "$2" "$src" "$LM_DEPS_CACHE/build/tiff-$1" all \
    -DBUILD_SHARED_LIBS=OFF -Dwin32-io=ON -Dzlib=ON -Dlibdeflate=OFF \
    -Djpeg=OFF -Dold-jpeg=OFF -Djpeg12=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF \
    -Dpixarlog=OFF -Dmdi=OFF \
    -Dccitt=ON -Dpackbits=ON -Dlzw=ON -Dthunder=ON -Dnext=ON -Dlogluv=ON \
    -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-opengl=OFF
}

# The three modules the face detector needs, and nothing that downloads: the
# Debian source has no 3rdparty folder, and every option that would fetch
# (IPP, ADE, ...) or build a library of its own is off. One SSE2 baseline and
# no dispatched variants keep the build small.
build_opencv() {
  local target=$1 prefix=$2 src; src=$(source_of opencv)
  cmake_dep "$target" "$prefix" "$src" "$LM_DEPS_CACHE/build/opencv-$target" all \
    -DBUILD_LIST=core,imgproc,objdetect -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_opencv_apps=OFF \
    -DBUILD_DOCS=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python2=OFF -DBUILD_opencv_python3=OFF \
    -DBUILD_ZLIB=OFF -DBUILD_TIFF=OFF -DBUILD_OPENJPEG=OFF -DBUILD_JASPER=OFF -DBUILD_JPEG=OFF \
    -DBUILD_PNG=OFF -DBUILD_OPENEXR=OFF -DBUILD_WEBP=OFF -DBUILD_TBB=OFF -DBUILD_IPP_IW=OFF -DBUILD_ITT=OFF \
    -DWITH_IPP=OFF -DWITH_OPENCL=OFF -DWITH_TBB=OFF -DWITH_OPENMP=OFF -DWITH_ITT=OFF -DWITH_EIGEN=OFF \
    -DWITH_LAPACK=OFF -DWITH_PROTOBUF=OFF -DWITH_QUIRC=OFF -DWITH_ADE=OFF -DWITH_CAROTENE=OFF \
    -DWITH_OPENVX=OFF -DWITH_HALIDE=OFF -DWITH_VULKAN=OFF -DWITH_OPENVINO=OFF -DWITH_CUDA=OFF \
    -DWITH_WIN32UI=OFF -DWITH_QT=OFF -DWITH_GTK=OFF -DWITH_OPENGL=OFF -DWITH_VTK=OFF \
    -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_DSHOW=OFF -DWITH_MSMF=OFF -DWITH_1394=OFF \
    -DWITH_DIRECTX=OFF -DWITH_OPENCL_D3D11_NV=OFF -DWITH_VA=OFF -DWITH_VA_INTEL=OFF \
    -DWITH_JPEG=OFF -DWITH_PNG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF \
    -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_GDAL=OFF -DWITH_GDCM=OFF -DWITH_IMGCODEC_HDR=OFF \
    -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF -DWITH_IMGCODEC_PFM=OFF \
    -DCPU_BASELINE=SSE2 -DCPU_DISPATCH= -DCV_TRACE=OFF -DENABLE_PRECOMPILED_HEADERS=OFF \
    -DOPENCV_GENERATE_PKGCONFIG=OFF -DINSTALL_C_EXAMPLES=OFF -DINSTALL_TESTS=OFF \
    -DOPENCV_DOWNLOAD_PATH="$LM_DEPS_CACHE/build/opencv-no-downloads" -DOPENCV_DOWNLOAD_TRIES_LIST= \
    -DOPENCV_LIB_INSTALL_PATH=lib -DOPENCV_3P_LIB_INSTALL_PATH=lib -DOPENCV_CONFIG_INSTALL_PATH=lib/cmake/opencv4 \
    -DOPENCV_INCLUDE_INSTALL_PATH=include -DOPENCV_OTHER_INSTALL_PATH=share/opencv4 -DOPENCV_LICENSES_INSTALL_PATH=share/opencv4/licenses
  # The cascade the program ships, and the sample photo its tests look for a face in.
  mkdir -p "$prefix/share/opencv4/lm"
  cp "$src/data/haarcascades/haarcascade_frontalface_default.xml" "$src/samples/data/messi5.jpg" "$prefix/share/opencv4/lm/"
}

version_of() { case $1 in png) echo $PNG_VER;; jpeg) echo $JPEG_VER;; tiff) echo $TIFF_VER;; opencv) echo $OPENCV_VER;; esac; }
stamp_of() { echo "$LM_DEPS_CACHE/$2/.stamp-$1-$(version_of "$1")"; }

build_one() { # kind target
  local kind=$1 target=$2
  local prefix="$LM_DEPS_CACHE/$target"
  local stamp; stamp=$(stamp_of "$kind" "$target")
  if [ -f "$stamp" ]; then return; fi
  log "building $kind $(version_of "$kind") for $target"
  mkdir -p "$prefix"
  "build_$kind" "$target" "$prefix"
  touch "$stamp"
}

# The sources first, one after another (apt-get source into one folder);
# then the two targets side by side, so that one's configure steps, which
# run on one core, overlap with the other's compiling.
kinds_for() { case $1 in i686) echo png jpeg tiff opencv;; *) echo png jpeg tiff;; esac; }
for kind in png jpeg tiff opencv; do
  for target in i686 x86_64; do
    case " $(kinds_for "$target") " in *" $kind "*) ;; *) continue;; esac
    if [ ! -f "$(stamp_of "$kind" "$target")" ]; then
      source_of "$kind" >/dev/null
      break
    fi
  done
done
pids=()
for target in i686 x86_64; do
  ( for kind in $(kinds_for "$target"); do build_one "$kind" "$target"; done ) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed = 0 ] || { log "a dependency build failed"; exit 1; }
log "dependencies ready in $LM_DEPS_CACHE"
