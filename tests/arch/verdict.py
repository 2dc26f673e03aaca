"""The end of every arch check: its faults printed one a line, then a line that counts
them or says all is well, and the exit status (1 with faults)."""


def verdict(faults, counted, clean):
    """Prints each fault, then `counted` with the number of faults in place of {} (or
    `clean` when there is none); returns the exit status."""
    for fault in faults:
        print(fault)
    print(counted.format(len(faults)) if faults else clean)
    return 1 if faults else 0
