// A native Wayland window for the end-to-end tests: one xdg toplevel that
// asks to be full screen and fills itself with one colour, so a screenshot
// tells it from anything above it. Runs until it is ended or the compositor
// closes it.
//   wempo-test-fullscreen APP_ID RRGGBB
#define _GNU_SOURCE
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

static struct wl_compositor* compositor;
static struct wl_shm* shm;
static struct xdg_wm_base* wm_base;
static struct wl_surface* surface;
static struct wl_buffer* buffer;
static uint32_t colour;
// Used for the first buffer when the first configure gives no size.
static int32_t width = 640, height = 480;  // until the compositor says
// Starts at 1 so the first surface configure builds a buffer.
static int configured_size_changed = 1;
// Set by the toplevel close event and checked by the main loop.
static int closed;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data;
    (void)version;
    // Binds version 1 of each of the three globals main needs; every other global is ignored.
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
}
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void on_ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    // Answers the compositor's liveness ping so the window is not judged unresponsive.
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {on_ping};

// A buffer of the current size in the one colour, in shared memory.
static struct wl_buffer* fill(void) {
    // XRGB8888 takes four bytes a pixel: at 640x480 the stride is 2560 and the buffer 1228800
    // bytes.
    const int32_t stride = width * 4;
    const size_t size = (size_t)stride * (size_t)height;
    int fd = memfd_create("wempo-test-fullscreen", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) < 0) {
        fprintf(stderr, "no shared memory: %s\n", strerror(errno));
        exit(1);
    }
    uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        fprintf(stderr, "no mapping: %s\n", strerror(errno));
        exit(1);
    }
    // The top byte is set to 0xff though XRGB does not use it; only the low 24 bits hold the
    // colour.
    for (size_t i = 0; i < size / 4; ++i) pixels[i] = 0xff000000u | colour;
    // The pixels live in the memfd, so the mapping can go once they are written.
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)size);
    struct wl_buffer* made =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory, so the pool and the descriptor are released right after
    // the buffer is made.
    wl_shm_pool_destroy(pool);
    close(fd);
    return made;
}

static void on_surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
    (void)data;
    // Each configure is acked before the commit that answers it.
    xdg_surface_ack_configure(xdg_surface, serial);
    // The toplevel configure of the same sequence arrives first, so width and height already hold
    // the new size here; the buffer is rebuilt only when they changed or none exists.
    if (configured_size_changed || buffer == NULL) {
        if (buffer) wl_buffer_destroy(buffer);
        buffer = fill();
        configured_size_changed = 0;
    }
    wl_surface_attach(surface, buffer, 0, 0);
    // Damages the whole surface so the compositor repaints all of it.
    wl_surface_damage(surface, 0, 0, width, height);
    wl_surface_commit(surface);
}
static const struct xdg_surface_listener surface_listener = {on_surface_configure};

static void on_toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h,
                                  struct wl_array* states) {
    (void)data;
    (void)toplevel;
    (void)states;
    // A zero width or height leaves the size to the client, so the current size stays; an
    // unchanged size triggers no rebuild.
    if (w > 0 && h > 0 && (w != width || h != height)) {
        width = w;
        height = h;
        configured_size_changed = 1;
    }
}
static void on_toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)data;
    (void)toplevel;
    closed = 1;
}
static void on_configure_bounds(void* data, struct xdg_toplevel* toplevel, int32_t w, int32_t h) {
    (void)data;
    (void)toplevel;
    (void)w;
    (void)h;
}
static void on_wm_capabilities(void* data, struct xdg_toplevel* toplevel, struct wl_array* capabilities) {
    (void)data;
    (void)toplevel;
    (void)capabilities;
}
static const struct xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close,
                                                               on_configure_bounds, on_wm_capabilities};

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s APP_ID RRGGBB\n", argv[0]);
        return 2;
    }
    // Hex text such as "ff8800" becomes 0xff8800; higher digits are masked off and text that is
    // not hex gives 0, black.
    colour = (uint32_t)strtoul(argv[2], NULL, 16) & 0xffffffu;
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot reach the Wayland compositor\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // One roundtrip delivers the globals to on_global before they are checked.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base) {
        fprintf(stderr, "the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    surface = wl_compositor_create_surface(compositor);
    struct xdg_surface* xdg_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xdg_surface, &surface_listener, NULL);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_app_id(toplevel, argv[1]);
    xdg_toplevel_set_title(toplevel, argv[1]);
    // A null output leaves the choice of screen to the compositor.
    xdg_toplevel_set_fullscreen(toplevel, NULL);
    // This first commit carries no buffer; it asks the compositor for the first configure, whose
    // handler attaches one.
    wl_surface_commit(surface);
    // Blocks for events until the close event or until dispatch fails, as when the connection
    // drops; both end with status 0.
    while (!closed && wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
