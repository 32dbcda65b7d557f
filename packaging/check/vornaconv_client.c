/* A program of one's own against the installed converter library:
 *   cc vornaconv_client.c $(pkg-config --cflags --libs vornaconv)
 * Usage: vornaconv_client FILE  -- prints the number of records of a Vorna data file. */
#include <vornaconv.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: vornaconv_client FILE\n");
        return 2;
    }
    void* job = VornaOpen(argv[1]);
    if (!job) {
        fprintf(stderr, "vornaconv_client: %s is not a Vorna data file\n", argv[1]);
        return 1;
    }
    printf("records: %d\n", (int)VornaRecordCount(job));
    VornaClose(job);
    return 0;
}
