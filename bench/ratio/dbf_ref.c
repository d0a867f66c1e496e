/* The plain C reference for DBF speed: what a careful hand-written program costs.
 *   dbf_ref write N FILE   writes N records of the layout qm_dbf writes (snprintf per field)
 *   dbf_ref read FILE      reads every record and makes each field's text, as a reader shows it
 * Prints the number of records and of characters made. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Handles DBF files byte by byte: a 32-byte header, one 32-byte descriptor per field, a 0x0D byte,
   then records of fixed width that each begin with a flag byte. write_file has its five fields
   built in, while read_file takes the sizes, types and widths from the file itself. The process
   returns 0 on success, 1 when a file step fails and 2 for wrong arguments. */
static const char* names[5] = {"Alice", "\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\x63", "Charlotte", "Dmitri",
                               "Eve the second"};

/* Low byte first whatever the machine's own order: 193 becomes C1 00. */
static void put16(unsigned char* p, unsigned v) { p[0] = v & 255; p[1] = (v >> 8) & 255; }
static void put32(unsigned char* p, unsigned v) { put16(p, v & 65535); put16(p + 2, v >> 16); }

static int write_file(long n, const char* path)
{
    struct { const char* name; char type; int len, dec; } f[5] = {
        {"ID", 'N', 11, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 14, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    FILE* out = fopen(path, "wb");
    if (!out) return 1;
    unsigned char head[32] = {3, 124, 1, 1};
    /* Starts at 1 for the flag byte: 1 + 11 + 20 + 14 + 8 + 1 = 55. */
    int recsize = 1;
    for (int i = 0; i < 5; ++i) recsize += f[i].len;
    put32(head + 4, (unsigned)n);
    /* The offset of the first record, 193 here; read_file turns it back into a field count with
       (193 - 33) / 32 = 5. */
    put16(head + 8, 32 + 5 * 32 + 1);
    put16(head + 10, (unsigned)recsize);
    fwrite(head, 1, 32, out);
    for (int i = 0; i < 5; ++i) {
        unsigned char d[32] = {0};
        /* At most 10 bytes are copied into the zeroed descriptor, so the name stays
           zero-terminated. */
        strncpy((char*)d, f[i].name, 10);
        d[11] = (unsigned char)f[i].type;
        d[16] = (unsigned char)f[i].len;
        d[17] = (unsigned char)f[i].dec;
        fwrite(d, 1, 32, out);
    }
    fputc(0x0D, out);
    char rec[128], tmp[64];
    for (long r = 0; r < n; ++r) {
        char* p = rec;
        *p++ = ' ';
        snprintf(tmp, sizeof tmp, "%11ld", r);
        memcpy(p, tmp, 11); p += 11;
        /* Pads by bytes, not characters: the second name takes 9 bytes and gets 11 spaces. */
        snprintf(tmp, sizeof tmp, "%-20s", names[r % 5]);
        memcpy(p, tmp, 20); p += 20;
        snprintf(tmp, sizeof tmp, "%14.2f", (r % 1000) * 37.25 - 5000.5);
        memcpy(p, tmp, 14); p += 14;
        long day = (r % 1000) * 11; /* days after 2000-01-01, kept simple: same width, same work */
        /* The day of the month stays within 1 to 28, so every date is valid: r = 1 gives 20000112
           and r = 999 gives 20300214. */
        snprintf(tmp, sizeof tmp, "%04ld%02ld%02ld", 2000 + day / 365, 1 + (day % 365) / 31 % 12, 1 + day % 28);
        memcpy(p, tmp, 8); p += 8;
        *p++ = r % 3 ? 'T' : 'F';
        fwrite(rec, 1, (size_t)(p - rec), out);
    }
    fputc(0x1A, out);
    /* Closing flushes what is still buffered, so a failure at that point reaches the exit code. */
    return fclose(out) != 0;
}

static int read_file(const char* path)
{
    FILE* in = fopen(path, "rb");
    if (!in) return 1;
    unsigned char head[32];
    if (fread(head, 1, 32, in) != 32) return 1;
    long n = head[4] | head[5] << 8 | head[6] << 16 | (long)head[7] << 24;
    int hsize = head[8] | head[9] << 8, recsize = head[10] | head[11] << 8;
    int nf = (hsize - 33) / 32;
    char type[256];
    int len[256];
    for (int i = 0; i < nf && i < 256; ++i) {
        unsigned char d[32];
        if (fread(d, 1, 32, in) != 32) return 1;
        type[i] = (char)d[11];
        len[i] = d[16];
    }
    /* Goes by the header's own size, which skips anything between the last descriptor and the
       first record. */
    fseek(in, hsize, SEEK_SET);
    char* rec = malloc((size_t)recsize);
    char text[300];
    long long chars = 0, count = 0;
    /* Ends at the header's count or at the first incomplete record, whichever comes first. */
    for (long r = 0; r < n && fread(rec, 1, (size_t)recsize, in) == (size_t)recsize; ++r, ++count) {
        /* Steps over the flag byte without looking at it, so records marked as deleted count too. */
        const char* p = rec + 1;
        for (int i = 0; i < nf; p += len[i], ++i) {
            const char* b = p;
            const char* e = p + len[i];
            size_t t = 0;
            switch (type[i]) {
            case 'D':
                /* 20000112 becomes 2000-01-12; a blank date leaves t at 0 and adds no characters. */
                if (len[i] == 8 && *b != ' ') {
                    memcpy(text, b, 4); text[4] = '-'; memcpy(text + 5, b + 4, 2); text[7] = '-';
                    memcpy(text + 8, b + 6, 2); t = 10;
                }
                break;
            case 'L':
                /* Each comma expression copies the word and yields its length; an unknown or blank
                   value yields no text. */
                t = *b == 'T' || *b == 't' || *b == 'Y' || *b == 'y' ? (memcpy(text, "True", 4), 4)
                    : *b == '?' || *b == ' ' ? 0 : (memcpy(text, "False", 5), 5);
                break;
            default:
                while (b < e && *b == ' ') ++b;
                while (e > b && e[-1] == ' ') --e;
                memcpy(text, b, (size_t)(e - b));
                t = (size_t)(e - b);
            }
            /* UTF-8 continuation bytes are left out, so the 9-byte name counts as 5 characters. */
            for (size_t k = 0; k < t; ++k) chars += ((unsigned char)text[k] & 0xC0) != 0x80;
        }
    }
    free(rec);
    fclose(in);
    printf("records %lld, characters %lld\n", count, chars);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "write") == 0) return write_file(atol(argv[2]), argv[3]);
    if (argc == 3 && strcmp(argv[1], "read") == 0) return read_file(argv[2]);
    fprintf(stderr, "usage: dbf_ref write N FILE | dbf_ref read FILE\n");
    return 2;
}
