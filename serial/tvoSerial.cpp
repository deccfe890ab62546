// tvoSerial: sources arrive with its subsystem.
