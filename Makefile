# Shortcuts for `bash dev.sh <target>`, which is the entry point (it needs no make; see README.md).
# JOBS and FUZZ_SECONDS pass through: make fuzz FUZZ_SECONDS=10
export JOBS FUZZ_SECONDS

.PHONY: deps test asan tsan fuzz run clean

deps test asan tsan fuzz run:
	bash dev.sh $@

clean:
	rm -rf build build-asan build-tsan build-fuzz
