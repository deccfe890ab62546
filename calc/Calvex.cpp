// Calvex: sources arrive with its subsystem.
