/* Preloaded into the tests of a sanitizer build that run under the virtual X server.
 *
 * Each OpenGL window loads Mesa's GLX library and its software driver, and unloading them when the
 * window's display closes leaves what the driver set up for that display behind. Once a library is
 * unloaded the leak checker can neither name its frames nor reach what the library's globals hold,
 * so those leaks show up with "<unknown module>" stacks that no suppression can match. Loading both
 * once more here, never to be unloaded, keeps the driver's memory reachable for the program's life.
 * ORVANE_MESA_DRI_DRIVER is the driver's path, found when the build is configured. The programs a
 * test starts (ncgen, gdal_translate, the engine) do not inherit the preload. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static void keep(const char *library)
{
  if (dlopen(library, RTLD_NOW | RTLD_NODELETE) == NULL)
    fprintf(stderr, "orvane-keep-gl-driver: %s\n", dlerror());
}

__attribute__((constructor)) static void keepOpenGLDriverLoaded(void)
{
  keep("libGLX_mesa.so.0");
  keep(ORVANE_MESA_DRI_DRIVER);
  unsetenv("LD_PRELOAD");
}
