/* A tiny server on the VNC server library: the test picture at 32 bpp on a
 * loopback port; cut text from a client comes back as "echo: TEXT", and
 * "resize WxH" resizes the desktop (the picture drawn anew).
 * Usage: lvs_server PORT WIDTH HEIGHT. Prints "listening" once it listens. */
#include "picture.h"

#include <arpa/inet.h>
#include <rfb/rfb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static rfbScreenInfoPtr screen;

static char* new_picture(int w, int h) {
    uint8_t* fb = malloc((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = picture_pixel(x, y, w, h);
            uint8_t* p = fb + ((size_t)y * w + x) * 4; /* red first, as the format says */
            p[0] = c >> 16;
            p[1] = c >> 8 & 0xff;
            p[2] = c & 0xff;
            p[3] = 0;
        }
    return (char*)fb;
}

static void cut_text(char* text, int len, rfbClientPtr client) {
    (void)client;
    char* reply = malloc((size_t)len + 7);
    memcpy(reply, "echo: ", 6);
    memcpy(reply + 6, text, (size_t)len);
    printf("cut text: %.*s\n", len, text);
    fflush(stdout);
    rfbSendServerCutText(screen, reply, len + 6);
    free(reply);
    char command[40];
    int w, h;
    if (len < (int)sizeof command) {
        memcpy(command, text, (size_t)len);
        command[len] = 0;
    } else {
        command[0] = 0;
    }
    if (sscanf(command, "resize %dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
        char* old = screen->frameBuffer;
        rfbNewFramebuffer(screen, new_picture(w, h), w, h, 8, 3, 4);
        free(old);
    }
}

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const int port = atoi(argv[1]), w = atoi(argv[2]), h = atoi(argv[3]);
    int no_args = 1;
    char* name[] = {argv[0], NULL};
    rfbLogEnable(0);
    screen = rfbGetScreen(&no_args, name, w, h, 8, 3, 4);
    if (!screen)
        return 1;
    screen->frameBuffer = new_picture(w, h);
    screen->desktopName = "lvs test desk";
    screen->port = port;
    screen->ipv6port = 0;
    screen->listenInterface = htonl(INADDR_LOOPBACK);
    screen->alwaysShared = TRUE;
    screen->setXCutText = cut_text;
    rfbInitServer(screen);
    if (screen->listenSock < 0)
        return 1;
    printf("listening\n");
    fflush(stdout);
    rfbRunEventLoop(screen, -1, FALSE);
    return 0;
}
