// Runs snipt or sniptv, built as a WASI command module, on bytes in memory:
// the arguments, the environment and standard input given, standard output
// and standard error kept, the exit status returned. The core decides every
// byte; this only hands the program its input and takes its output.

import { concat_bytes } from "./bytes.js";

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_NOENT = 44;
const ERRNO_NOSYS = 52;
const ERRNO_SPIPE = 70;

// fd_read, fd_write and fd_fdstat_get: what a pipe's end may do.
const RIGHTS_OF_A_STREAM = (1n << 1n) | (1n << 6n) | (1n << 13n);

const ROOT_FD = 3;
const FILETYPE_DIRECTORY = 3;
const ALL_RIGHTS = (1n << 29n) - 1n;

class ProcessExit {
  constructor(status) {
    this.status = status;
  }
}

// Strings as NUL-terminated UTF-8, one after the other, and where each begins.
function packed_strings(strings) {
  const encoder = new TextEncoder();
  const parts = strings.map((s) => encoder.encode(s + "\0"));
  const offsets = [];
  let at = 0;
  for (const p of parts) {
    offsets.push(at);
    at += p.length;
  }
  return { bytes: concat_bytes(parts), offsets };
}

// Runs the compiled module once, in a fresh instance: argv[0] is the
// program's name. Returns { status, stdout, stderr } with the output as
// Uint8Arrays.
export function run_filter(module, argv, stdin, env = []) {
  let memory = null;
  let read_at = 0;
  const output = { 1: [], 2: [] };
  const view = () => new DataView(memory.buffer);
  const bytes = () => new Uint8Array(memory.buffer);
  const args = packed_strings(argv);
  const environ = packed_strings(env);

  const put_strings = (packed, pointers, buffer) => {
    const v = view();
    packed.offsets.forEach((o, i) => v.setUint32(pointers + 4 * i, buffer + o, true));
    bytes().set(packed.bytes, buffer);
    return ERRNO_SUCCESS;
  };
  const put_sizes = (packed, count, size) => {
    view().setUint32(count, packed.offsets.length, true);
    view().setUint32(size, packed.bytes.length, true);
    return ERRNO_SUCCESS;
  };
  // Calls f(pointer, length) for each of the iovecs and writes the total.
  const each_iovec = (iovs, count, total_at, f) => {
    const v = view();
    let total = 0;
    for (let i = 0; i < count; i++) {
      const n = f(v.getUint32(iovs + 8 * i, true), v.getUint32(iovs + 8 * i + 4, true));
      total += n;
    }
    view().setUint32(total_at, total, true);
    return ERRNO_SUCCESS;
  };

  const wasi = {
    args_get: (pointers, buffer) => put_strings(args, pointers, buffer),
    args_sizes_get: (count, size) => put_sizes(args, count, size),
    environ_get: (pointers, buffer) => put_strings(environ, pointers, buffer),
    environ_sizes_get: (count, size) => put_sizes(environ, count, size),
    clock_time_get: (id, precision, time_at) => {
      view().setBigUint64(time_at, BigInt(Date.now()) * 1000000n, true);
      return ERRNO_SUCCESS;
    },
    fd_close: (fd) => (fd <= 2 ? ERRNO_SUCCESS : ERRNO_BADF),
    fd_read: (fd, iovs, count, nread) => {
      if (fd !== 0) return ERRNO_BADF;
      return each_iovec(iovs, count, nread, (pointer, length) => {
        const n = Math.min(length, stdin.length - read_at);
        bytes().set(stdin.subarray(read_at, read_at + n), pointer);
        read_at += n;
        return n;
      });
    },
    fd_write: (fd, iovs, count, nwritten) => {
      if (!output[fd]) return ERRNO_BADF;
      return each_iovec(iovs, count, nwritten, (pointer, length) => {
        output[fd].push(bytes().slice(pointer, pointer + length));
        return length;
      });
    },
    // Standard input and output are neither a terminal nor a file. The
    // program's only directory is an empty "/" (fd 3): a file it is named
    // is one that does not exist, as the native program says, where no
    // directory at all would make it one it may not open.
    fd_fdstat_get: (fd, stat_at) => {
      if (fd > ROOT_FD) return ERRNO_BADF;
      const v = view();
      for (let i = 0; i < 24; i += 8) v.setBigUint64(stat_at + i, 0n, true);
      if (fd === ROOT_FD) {
        v.setUint8(stat_at, FILETYPE_DIRECTORY);
        v.setBigUint64(stat_at + 8, ALL_RIGHTS, true);
        v.setBigUint64(stat_at + 16, ALL_RIGHTS, true);
      } else {
        v.setBigUint64(stat_at + 8, RIGHTS_OF_A_STREAM, true);
      }
      return ERRNO_SUCCESS;
    },
    fd_prestat_get: (fd, prestat_at) => {
      if (fd !== ROOT_FD) return ERRNO_BADF;
      view().setUint8(prestat_at, 0);
      view().setUint32(prestat_at + 4, 1, true);
      return ERRNO_SUCCESS;
    },
    fd_prestat_dir_name: (fd, path_at, length) => {
      if (fd !== ROOT_FD || length < 1) return ERRNO_BADF;
      view().setUint8(path_at, "/".charCodeAt(0));
      return ERRNO_SUCCESS;
    },
    path_open: () => ERRNO_NOENT,
    fd_seek: () => ERRNO_SPIPE,
    poll_oneoff: () => ERRNO_NOSYS,
    proc_exit: (status) => {
      throw new ProcessExit(status);
    },
  };

  const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi });
  memory = instance.exports.memory;
  let status = 0;
  try {
    instance.exports._start();
  } catch (e) {
    if (!(e instanceof ProcessExit)) throw e;
    status = e.status;
  }
  return { status, stdout: concat_bytes(output[1]), stderr: concat_bytes(output[2]) };
}
