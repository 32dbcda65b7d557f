/* A program of one's own against the installed link library, built as its reference page says:
 *   cc tarvexdll_client.c $(pkg-config --cflags --libs tarvexdll)
 * Usage: tarvexdll_client PORT COM
 * Asks terminal A of the line on 127.0.0.1:PORT for its version, then prints which port map the
 * library reads and the device it gives COM<COM>. */
#include <tarvex.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tarvexdll_client PORT COM\n");
        return 2;
    }
    TarvexContext link = {0};
    if (!Tarvex_Init(&link) || !Tarvex_TcpIp(&link, "127.0.0.1", argv[1], "2") || !Tarvex_Connect(&link)) {
        fprintf(stderr, "tarvexdll_client: the line on port %s could not be opened\n", argv[1]);
        return 1;
    }
    char text[TARVEX_TEXT_ROOM] = {0};
    uint8_t length = sizeof text - 1;
    const int status = Tarvex_GetVersion(&link, 'A', text, &length);
    if (status != TARVEX_OK) {
        fprintf(stderr, "tarvexdll_client: terminal A answered %d\n", status);
        return 1;
    }
    printf("version: %.*s\n", (int)length, text);
    char map[TARVEX_TEXT_ROOM] = {0};
    if (!Tarvex_PortMapFile(NULL, 0, map, sizeof map)) return 1;
    printf("port map: %s\n", map);
    char device[TARVEX_TEXT_ROOM] = {0};
    const int source = Tarvex_PortDevice(NULL, atoi(argv[2]), device, sizeof device);
    printf("COM%s: %d %s\n", argv[2], source, device);
    Tarvex_Disconnect(&link);
    Tarvex_Done(&link);
    return 0;
}
