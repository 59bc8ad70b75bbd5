// A library with nothing in it, loaded by the bundle tests beside an info file.
extern "C" int resources_bundle_probe() { return 1; }
