// TQ61850: sources arrive with its subsystem.
