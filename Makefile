# The two commands of the README. Everything else lives in CMake and scripts/.
PRESET ?= default
ROOT ?= $(CURDIR)/build/device
ARGS ?=
BOOT ?= cold

.PHONY: run test deps configure build device image asan tsan clean

# The packages are checked once per change of their list, the tree
# configured once per change of the presets: a built tree starts at once.
deps:
	@scripts/install-deps --stamp build/.deps-checked

configure: deps
	@scripts/configure $(PRESET)

# Everything: programs, tests and benchmarks, saying how far the build is
# as `make run` does.
build: configure
	@scripts/build-progress everything build/$(PRESET) all

# Only what the device image holds and `make run` starts, saying how far the
# build is (and nothing when it is built).
device: configure
	@scripts/build-progress "the instrument" build/$(PRESET) device

image: device
	@scripts/make-device-root build/$(PRESET)/bin "$(ROOT)"

run: image
	@BOOT="$(BOOT)" scripts/run-instrument build/$(PRESET)/bin "$(ROOT)" $(ARGS)

# The tests, ending with why each skipped test was skipped and the names of
# those that failed.
test: build
	@scripts/run-tests $(PRESET)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

clean:
	rm -rf build
