# The two commands of the README, plus the build alone. Each installs what it lacks.
.PHONY: run test build bench clean

run:
	@scripts/run.sh

test:
	@scripts/test.sh

build:
	@scripts/build.sh

bench:
	@scripts/bench.sh

clean:
	rm -rf build
