# The README's two commands: `make run` builds the program (the page and `quorvane-docs`, not
# the tests, benchmarks or test tools) and starts it; `make test` builds everything and runs every
# test. Both install what they need first.
BUILD ?= build
JOBS ?= $(shell nproc)

# Every step runs the Node scripts/setup-deps chose (the system's, or a pinned one where the
# system's is too old), which it links into $(BUILD)/tools/bin.
export PATH := $(abspath $(BUILD))/tools/bin:$(PATH)

.PHONY: deps configure build test run format-check layer-check page-layer-check page-check

deps:
	BUILD=$(BUILD) bash scripts/setup-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

format-check:
	bash scripts/check-format

# Every #include in src/ points down the README's layout table (the build's include roots refuse
# the others too; this also reads the forms a compiler cannot see).
layer-check:
	bash scripts/check-layers

# Every import in web/src points down the README's page layer table (read with web's TypeScript).
page-layer-check: deps
	node scripts/check-page-layers.mjs

page-check: deps
	cd web && npm run --silent check

test: layer-check page-layer-check build format-check page-check
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target quorvane-docs
	$(BUILD)/quorvane-docs
