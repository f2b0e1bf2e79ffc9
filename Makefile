# Thin front door over the CMake presets. Each goal installs missing packages first.
PRESET ?= release
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test package format translations bench fuzz clean

deps:
	@tools/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Without a display, the command line's audit of the example photos instead of the window.
run: build
	@tools/run-app build/$(PRESET)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

# The Debian package, written to build/$(PRESET)/corvale_<version>_<arch>.deb.
package: build
	@cmake --build --preset $(PRESET) --target package

format: configure
	@cmake --build --preset $(PRESET) --target format

# Brings translations/*.ts up to date with the window's texts in the sources, for translators.
translations: configure
	@cmake --build --preset $(PRESET) --target translations

bench:
	@tools/install-deps --extras
	@cmake --preset bench >/dev/null && cmake --build --preset bench -j $(JOBS)

fuzz:
	@tools/install-deps --extras
	@cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j $(JOBS)

clean:
	@rm -rf build
