#!/usr/bin/python3
# Generates the millisecond-arithmetic cases of event_time_test.cpp with Python's datetime.
from datetime import datetime, timedelta

cases = [
    ("2026-03-01 00:00:00.020", -40),
    ("2027-01-01 00:00:00.000", -10),
    ("2024-03-01 00:00:00.005", -400),
    ("2026-06-15 12:00:59.990", 20),
    ("2026-12-31 23:59:59.999", 1),
    ("2024-02-28 23:59:59.500", 86400500),
    ("2026-07-10 08:30:00.000", -1),
]
for text, ms in cases:
    t = datetime.strptime(text, "%Y-%m-%d %H:%M:%S.%f")
    u = t + timedelta(milliseconds=ms)
    f = lambda d: "{%d, %d, %d, %d, %d, %d, %d}" % (
        d.year, d.month, d.day, d.hour, d.minute, d.second, d.microsecond // 1000)
    print("    {%s, %d, %s}," % (f(t), ms, f(u)))
