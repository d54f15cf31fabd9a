// The target that builds the test executables' precompiled header (see tests/CMakeLists.txt);
// it has no code of its own.
