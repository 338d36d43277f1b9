// A loadable library that is not an in-process server: it exports no entry points.
extern "C" int VelmoraPlainModuleAnswer() { return 42; }
