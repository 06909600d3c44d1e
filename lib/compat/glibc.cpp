// Linked into the addon only when it carries a static libstdc++ (VORELANE_STATIC_RUNTIME) on
// glibc, as the prebuilt binaries do.
//
// libstdc++ reads glibc's `__libc_single_threaded` (glibc 2.32 and newer) to skip atomic
// operations while a process has one thread: shared_ptr counts, static local guards. A static
// copy compiled against a newer glibc would make the addon require glibc 2.32 for that one
// flag. This definition is hidden and stays false: the addon takes the atomic path always,
// which is right in every process, and the binary keeps to the glibc it otherwise needs.
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}
