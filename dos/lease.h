// Read leases on a file: the host's word that no other process has the file open for
// writing, and its notice when one asks to. A process that opens a leased file for
// writing (or truncates it) waits in its open until the lease is given up, and the
// lease shows as broken meanwhile. Readers do not disturb a read lease.
//
// Only the file's owner, or root, may take a lease, and not on every file system (not
// over NFS, for one): where none can be had, the caller goes on without one.
#pragma once

// Makes ready for leases, once before the first: the host tells the holder of a lease
// that a writer waits by a signal, SIGIO, which would end the program; the holder asks
// instead (lease_broken).
void lease_prepare();

// Takes a read lease on the file open for reading at `fd`, at once: it never waits.
// Returns 0; EAGAIN when some process has it open for writing; another error number
// when no lease can be had on this file.
int lease_take(int fd);

// Whether another process has asked to open the file for writing since the lease was
// taken (or the lease is gone).
bool lease_broken(int fd);

// Gives the lease up: a writer that waits for it goes on. Closing the file does too.
void lease_release(int fd);
