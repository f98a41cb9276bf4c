// The session bus library that the platform library opens keeps a small buffer until the
// process ends (it is only freed by a bus shutdown that the platform library never calls);
// the leak checker should not blame the tests for it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
