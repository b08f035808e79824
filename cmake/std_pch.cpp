// Builds the precompiled header of the common headers that the library targets reuse.
