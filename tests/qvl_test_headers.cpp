// Compiles the precompiled headers that every test program shares (see
// tests/CMakeLists.txt); it holds no code of its own.
