// This program runs without the leak checker.
//
// Under the full parallel test run, the checker's own tracer crashed in its
// draw test every time ("Tracer caught signal 11" while stopping the world,
// after the test had passed), both at exit and when run early. It never
// happened alone or under artificial load. The UI library's leaks are still
// checked by the UI test program, which exercises the same code without
// these drawing runs.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}
