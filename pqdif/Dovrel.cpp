// Dovrel: sources arrive with its subsystem.
