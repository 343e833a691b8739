/* A tiny server on the neat VNC library: the test picture (XRGB8888) on a
 * loopback port; cut text from a client comes back as "echo: TEXT", and
 * "resize WxH" resizes the desktop (the picture drawn anew).
 * Usage: nvnc_server PORT WIDTH HEIGHT. Prints "listening" once it listens. */
#include "picture.h"

#include <aml.h>
#include <drm_fourcc.h>
#include <neatvnc.h>
#include <pixman.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static struct nvnc* server;
static struct nvnc_display* display;

/* The picture at this size; the display keeps the buffer. */
static void show_picture(int w, int h) {
    struct nvnc_fb* fb = nvnc_fb_new((uint16_t)w, (uint16_t)h, DRM_FORMAT_XRGB8888, (uint16_t)w);
    uint32_t* px = nvnc_fb_get_addr(fb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[y * w + x] = picture_pixel(x, y, w, h);
    struct pixman_region16 damage;
    pixman_region_init_rect(&damage, 0, 0, (unsigned)w, (unsigned)h);
    nvnc_display_feed_buffer(display, fb, &damage);
    pixman_region_fini(&damage);
}

static void cut_text(struct nvnc* self, const char* text, uint32_t len) {
    (void)self;
    char* reply = malloc((size_t)len + 6);
    memcpy(reply, "echo: ", 6);
    memcpy(reply + 6, text, len);
    printf("cut text: %.*s\n", (int)len, text);
    fflush(stdout);
    nvnc_send_cut_text(server, reply, len + 6);
    free(reply);
    char command[40];
    int w, h;
    if (len < sizeof command) {
        memcpy(command, text, len);
        command[len] = 0;
        if (sscanf(command, "resize %dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 &&
            h <= 4096)
            show_picture(w, h);
    }
}

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const int port = atoi(argv[1]), w = atoi(argv[2]), h = atoi(argv[3]);
    struct aml* loop = aml_new();
    if (!loop)
        return 1;
    aml_set_default(loop);
    server = nvnc_open("127.0.0.1", (uint16_t)port);
    if (!server)
        return 1;
    display = nvnc_display_new(0, 0);
    nvnc_add_display(server, display);
    nvnc_set_name(server, "nvnc test desk");
    nvnc_set_cut_text_receive_fn(server, cut_text);
    show_picture(w, h);
    printf("listening\n");
    fflush(stdout);
    aml_run(loop);
    return 0;
}
