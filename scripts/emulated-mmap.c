/* Preloaded into Wine's 32-bit half where it runs under qemu-i386 (see
 * scripts/setup.sh and scripts/wine-env.sh).
 *
 * Wine reserves the address space of a 32-bit process at start with
 * mmap(MAP_FIXED_NOREPLACE), halving a range down to 64 KB pieces while a
 * request fails. The kernel fails such a request with EEXIST when the place
 * is taken; qemu-i386 7.2 maps the block somewhere else instead, and Wine
 * keeps a block that landed above 2 GB as reserved. Those blocks are not on
 * 64 KB boundaries, so every later piece of the upper range fails too: about
 * 130,000 emulated mmap calls and a minute per process start. Here a block
 * that did not land where it was asked for is unmapped and the request fails
 * with EEXIST, as on the kernel.
 *
 * Built without the C library's headers (the machine may have no 32-bit
 * development files): the system calls are made directly. */

#define NOREPLACE 0x100000 /* MAP_FIXED_NOREPLACE */
#define ERR_EXIST 17       /* EEXIST */
#define ERR_INVAL 22       /* EINVAL */
#define SYS_MUNMAP 91
#define SYS_MMAP2 192

extern int *__errno_location(void);

static long call6(long number, long a, long b, long c, long d, long e, long f) {
    /* %ebp carries the sixth argument; it is saved around the call. */
    long words[2] = {number, f};
    long result;
    __asm__ volatile("push %%ebp\n\t"
                     "mov 4(%%eax), %%ebp\n\t"
                     "mov (%%eax), %%eax\n\t"
                     "int $0x80\n\t"
                     "pop %%ebp"
                     : "=a"(result)
                     : "a"(words), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e)
                     : "memory");
    return result;
}

static void *map(void *address, unsigned long length, int protection, int flags, int fd,
                 unsigned long long offset) {
    if (offset & 4095) {
        *__errno_location() = ERR_INVAL;
        return (void *)-1;
    }
    long result = call6(SYS_MMAP2, (long)address, (long)length, protection, flags, fd, (long)(offset >> 12));
    if ((unsigned long)result > -4096UL) {
        *__errno_location() = (int)-result;
        return (void *)-1;
    }
    if ((flags & NOREPLACE) && address && (void *)result != address) {
        call6(SYS_MUNMAP, result, (long)length, 0, 0, 0, 0);
        *__errno_location() = ERR_EXIST;
        return (void *)-1;
    }
    return (void *)result;
}

void *mmap(void *address, unsigned long length, int protection, int flags, int fd, long offset) {
    return map(address, length, protection, flags, fd, (unsigned long)offset);
}

void *mmap64(void *address, unsigned long length, int protection, int flags, int fd, long long offset) {
    return map(address, length, protection, flags, fd, (unsigned long long)offset);
}
