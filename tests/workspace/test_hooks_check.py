"""Checks that the test hooks live only in the test build: the names of the test settings
(KV_TEST_TODAY, KV_TEST_STOP_AFTER_TABLE, KV_TEST_STOP_IN_REPLACEMENT) must appear in kv2024_test and nowhere in
kv2024, the program that ./run.sh starts. argv: <kv2024> <kv2024_test>."""
import sys

SETTINGS = (b"KV_TEST_TODAY", b"KV_TEST_STOP_AFTER_TABLE", b"KV_TEST_STOP_IN_REPLACEMENT")


def settings_in(path):
    with open(path, "rb") as f:
        data = f.read()
    return [s.decode() for s in SETTINGS if s in data]


def main():
    program, test_build = sys.argv[1], sys.argv[2]
    found = settings_in(program)
    if found:
        print(f"{program} reads test settings: {', '.join(found)}")
        return 1
    missing = sorted(set(s.decode() for s in SETTINGS) - set(settings_in(test_build)))
    if missing:
        print(f"{test_build} lacks the test settings: {', '.join(missing)}")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
