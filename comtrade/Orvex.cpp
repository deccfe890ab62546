// Orvex: sources arrive with its subsystem.
