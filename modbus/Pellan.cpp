// Pellan: sources arrive with its subsystem.
