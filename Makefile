# The two commands of the README, plus the build alone. Each installs what it lacks.
.PHONY: run test build bench fuzz sanitize clean install package package-test

run:
	@scripts/run.sh

test:
	@scripts/test.sh

build:
	@scripts/build.sh

bench:
	@scripts/bench.sh

# make install [PREFIX=/usr/local] [DESTDIR=/staging/folder]
PREFIX ?= /usr/local
install:
	@scripts/build.sh
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# build/quillmark_<version>-1_<arch>.deb
package:
	@scripts/build.sh
	cd build && cpack -G DEB

# Installs the package on a clean Debian 12 (debootstrap) and starts it there; a few minutes.
package-test:
	@scripts/package-chroot.sh

# Each fuzz target for FUZZ_SECONDS seconds (default 60), e.g. make fuzz FUZZ_SECONDS=30
fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

# Every test built with the address and undefined behaviour sanitizers, in build-san/
sanitize:
	@scripts/sanitize.sh

clean:
	rm -rf build
