#!/usr/bin/env python3
"""Times QUILLEX on the benchmark table against copying the table's files.

In one run: builds a release binary, writes the benchmark table (once per record count), warms
the page cache, then times, interleaved over several repetitions (every target removed and the
system's pending writes written back before its run, outside the timing),
  copy     cp --reflink=never of the .adt and the .adm file (the I/O floor),
  plain    quillex table out.txt /h,
  filter   quillex table out.txt /h "/where=(CITY=Paris)AND(PRICE>5000)AND(QTY<30000)",
and prints the medians of the wall times, their ratios, the median CPU times and the peak
resident memory of both conversions. With --memory it also converts a table four times larger
and compares the peak resident memory. With --baseline QUILLEX (a binary built from another
commit) the same two conversions by that binary are timed in the same rounds, and the ratios
of this build's medians to the baseline's are printed. With --formats the conversions with
/format=jsonl, /format=postgresql and /format=sqlite are timed in the same rounds as well, and
their ratios to the plain conversion printed. With --folder a folder of 40 benchmark tables of
different sizes (1,000 to 60,000 records) is converted whole (/alltables) with /jobs=1 and
/jobs=2 in the same rounds, and the ratio of the medians printed. With --pgdbf the same records
are written once as a dBase III file (qz_benchtable --dbf) and `pgdbf FILE.dbf > /dev/null`, a
converter of dBase files to PostgreSQL scripts, is timed in the same rounds as the peer; the
ratios of the plain conversion's medians (wall and CPU time) to its medians are printed. With
--parquet the conversion
with /format=parquet is timed against the plain one with the same /threads= (1 and 2), in the
same rounds, and its file size (zstd, snappy, none) compared with the text's, and its peak
resident memory measured.

    python3 bench/run_bench.py [--records 1000000] [--reps 5] [--memory] [--extra '/utf8']
                               [--baseline OTHER/src/app/quillex] [--formats] [--folder] [--pgdbf]
                               [--parquet]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILTER = "/where=(CITY=Paris)AND(PRICE>5000)AND(QTY<30000)"
FORMATS = ("jsonl", "postgresql", "sqlite")


def run(cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


CPU = {}  # command name -> CPU seconds (user + system) of each run, for the report


def timed(cmd, name=None, quiet=False):
    """Runs cmd; returns (wall seconds, peak resident KiB). Records its CPU time under name.
    quiet: its standard error is dropped as well."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL if quiet else None)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"command failed: {' '.join(cmd)}")
    if name:
        CPU.setdefault(name, []).append(usage.ru_utime + usage.ru_stime)
    return elapsed, usage.ru_maxrss


def peak_memory(cmd):
    """Peak resident memory (KiB) of cmd. Measured by GNU time, whose own small process starts
    it: the resident size of this Python process, which a child forked from it carries until it
    starts the program, would otherwise count as the program's."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as f:
        run(["/usr/bin/time", "-f", "%M", "-o", f.name] + cmd, stdout=subprocess.DEVNULL)
        return int(f.read().split()[-1])


def build(build_dir):
    run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DQZ_BUILD_BENCH=ON"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build_dir, "-j2", "--target", "quillex", "qz_benchtable"], stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "src/app/quillex"), os.path.join(build_dir, "bench/qz_benchtable")


def table(generator, work, records):
    path = os.path.join(work, f"bench{records}.adt")
    if not os.path.exists(path) or not os.path.exists(path[:-4] + ".adm"):
        print(f"writing {records} records to {path} ...", flush=True)
        run([generator, path, str(records)])
    return path


def dbf_table(generator, work, records):
    path = os.path.join(work, f"bench{records}.dbf")
    if not os.path.exists(path):
        print(f"writing {records} records to {path} ...", flush=True)
        run([generator, "--dbf", path, str(records)])
    return path


def warm(paths):
    for p in paths:
        with open(p, "rb") as f:
            while f.read(1 << 24):
                pass


def remove(*paths):
    """Removes the targets, then has the system write back whatever else is waiting to be
    written, so that no timed run pays for the writing back of the runs before it."""
    for p in paths:
        if os.path.exists(p):
            os.remove(p)
    os.sync()


def folder_bench(quillex, generator, args):
    """/alltables on a folder of 40 tables of different sizes: /jobs=1 against /jobs=2."""
    folder = os.path.join(args.work, "folder40")
    os.makedirs(folder, exist_ok=True)
    sizes = [1000 * (1 + (i * 37) % 60) for i in range(40)]
    for i, records in enumerate(sizes):
        path = os.path.join(folder, f"table{i:02d}.adt")
        if not os.path.exists(path):
            run([generator, path, str(records)], stdout=subprocess.DEVNULL)
    warm([os.path.join(folder, n) for n in os.listdir(folder)])
    out = os.path.join(args.work, "folder-out")
    runs = {1: [], 2: []}
    for _ in range(args.reps):
        for jobs in (1, 2):
            # Exit status 0: every table converts.
            t, _ = timed([quillex, folder, out, "/alltables", f"/jobs={jobs}"] + args.extra, f"jobs{jobs}", quiet=True)
            runs[jobs].append(t)
    one, two = statistics.median(runs[1]), statistics.median(runs[2])
    print(f"folder of 40 tables, {sum(sizes)} records: /jobs=1 median {one:.3f} s, /jobs=2 median {two:.3f} s, "
          f"ratio {two / one:.2f}")


def threads_bench(quillex, adt, args):
    """One table on 2 threads against 1: plain, filter and /format=postgresql, interleaved."""
    out = os.path.join(args.work, "out-threads.txt")
    cases = {
        "plain": [quillex, adt, out, "/h"] + args.extra,
        "filter": [quillex, adt, out, "/h", FILTER] + args.extra,
        "postgresql": [quillex, adt, out, "/format=postgresql"] + args.extra,
    }
    targets = {"plain": 0.6, "filter": 0.65, "postgresql": 0.6}
    times = {(name, n): [] for name in cases for n in (1, 2)}
    for _ in range(args.reps):
        for name, cmd in cases.items():
            for n in (1, 2):
                remove(out)
                t, _ = timed(cmd + [f"/threads={n}"], f"{name} threads{n}")
                times[(name, n)].append(t)
    for name, cmd in cases.items():
        one, two = statistics.median(times[(name, 1)]), statistics.median(times[(name, 2)])
        cpu1 = statistics.median(CPU[f"{name} threads1"])
        print(f"threads {name:10s}: 1 thread {one:.3f} s (CPU {cpu1:.3f} s), 2 threads {two:.3f} s, "
              f"ratio {two / one:.2f} (target: at most {targets[name]})")
    remove(out)
    for n in (1, 2):
        rss = peak_memory(cases["plain"] + [f"/threads={n}"])
        remove(out)
        print(f"peak memory, plain, /threads={n}: {rss / 1024:.1f} MiB")
    if args.memory:
        big = table(args.generator, args.work, args.records * 4)
        rss_small = peak_memory(cases["plain"] + ["/threads=2"])
        remove(out)
        rss_big = peak_memory([quillex, big, out, "/h", "/threads=2"] + args.extra)
        remove(out)
        print(f"peak memory with 2 threads: {rss_small / 1024:.2f} MiB at {args.records} records, "
              f"{rss_big / 1024:.2f} MiB at {args.records * 4}, difference {(rss_big - rss_small) / 1024:.2f} MiB "
              f"(target: below 64 MiB, within 1 MiB)")


def parquet_bench(quillex, adt, args):
    """/format=parquet against the plain text at the same /threads=, interleaved; sizes; memory."""
    out_txt = os.path.join(args.work, "out-pq.txt")
    out_pq = os.path.join(args.work, "out-pq.parquet")
    cases = {}
    for n in (1, 2):
        cases[("plain", n)] = [quillex, adt, out_txt, "/h", f"/threads={n}"] + args.extra
        cases[("parquet", n)] = [quillex, adt, out_pq, "/format=parquet", f"/threads={n}"] + args.extra
    times = {k: [] for k in cases}
    for _ in range(args.reps):
        for key, cmd in cases.items():
            remove(out_txt, out_pq)
            t, _ = timed(cmd, f"{key[0]} threads{key[1]}")
            times[key].append(t)
    for n in (1, 2):
        plain, parquet = statistics.median(times[("plain", n)]), statistics.median(times[("parquet", n)])
        cpu_plain = statistics.median(CPU[f"plain threads{n}"])
        cpu_parquet = statistics.median(CPU[f"parquet threads{n}"])
        print(f"parquet /threads={n}: median {parquet:.3f} s (CPU {cpu_parquet:.3f} s), plain {plain:.3f} s "
              f"(CPU {cpu_plain:.3f} s), ratio {parquet / plain:.2f} (target: at most 1.5), CPU ratio "
              f"{cpu_parquet / cpu_plain:.2f}")
    remove(out_txt, out_pq)
    run(cases[("plain", 1)], stdout=subprocess.DEVNULL)
    text_size = os.path.getsize(out_txt)
    for compression in ("zstd", "snappy", "none"):
        remove(out_pq)
        run(cases[("parquet", 1)] + [f"/compression={compression}"], stdout=subprocess.DEVNULL)
        size = os.path.getsize(out_pq)
        print(f"parquet {compression:6s}: {size / 1e6:.1f} MB, text {text_size / 1e6:.1f} MB, "
              f"ratio {size / text_size:.2f}" + ("   (target: at most 0.5)" if compression == "zstd" else ""))
    for n in (1, 2):
        remove(out_pq)
        rss = peak_memory(cases[("parquet", n)])
        print(f"peak memory, parquet, /threads={n}: {rss / 1024:.1f} MiB (target: at most 256 MiB)")
    remove(out_txt, out_pq)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--records", type=int, default=1_000_000)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--work", default=os.path.join(ROOT, "build-bench", "work"))
    ap.add_argument("--memory", action="store_true", help="also compare peak memory with a 4x table")
    ap.add_argument("--extra", action="append", default=[], help="an option added to the timed conversions")
    ap.add_argument("--baseline", help="a quillex binary of another commit, timed in the same rounds")
    ap.add_argument("--formats", action="store_true", help="also time each /format= against the plain conversion")
    ap.add_argument("--folder", action="store_true", help="time /alltables on 40 tables with /jobs=1 and /jobs=2")
    ap.add_argument("--pgdbf", action="store_true",
                    help="also time pgdbf on the same records as a dBase III file, in the same rounds")
    ap.add_argument("--parquet", action="store_true",
                    help="time /format=parquet against plain at /threads=1 and 2; file sizes; peak memory")
    ap.add_argument("--threads", action="store_true",
                    help="time plain, filter and /format=postgresql with /threads=2 against /threads=1")
    args = ap.parse_args()

    quillex, generator = build(args.build)
    args.generator = generator
    os.makedirs(args.work, exist_ok=True)
    adt = table(generator, args.work, args.records)
    adm = adt[:-4] + ".adm"
    copy_adt, copy_adm = os.path.join(args.work, "copy.adt"), os.path.join(args.work, "copy.adm")
    out = os.path.join(args.work, "out.txt")
    size = os.path.getsize(adt) + os.path.getsize(adm)
    print(f"table: {args.records} records, {size / 1e6:.1f} MB (.adt + .adm)")
    warm([adt, adm])

    plain_cmd = [quillex, adt, out, "/h"] + args.extra
    filter_cmd = plain_cmd + [FILTER]
    times = {"copy": [], "plain": [], "filter": []}
    runs = [("plain", plain_cmd), ("filter", filter_cmd)]
    if args.baseline:
        base_plain = [args.baseline] + plain_cmd[1:]
        runs += [("base plain", base_plain), ("base filter", base_plain + [FILTER])]
        times.update({"base plain": [], "base filter": []})
        timed(base_plain)  # warm-up
    if args.formats:
        for f in FORMATS:
            runs.append((f, [quillex, adt, out, "/format=" + f] + args.extra))
            times[f] = []
    if args.pgdbf:
        dbf = dbf_table(generator, args.work, args.records)
        warm([dbf])
        runs.append(("pgdbf", ["pgdbf", dbf]))
        times["pgdbf"] = []
        timed(["pgdbf", dbf])  # warm-up
    timed(plain_cmd)  # warm-up
    for _ in range(args.reps):
        remove(copy_adt, copy_adm)
        t1, _ = timed(["cp", "--reflink=never", adt, copy_adt], "copy.adt")
        t2, _ = timed(["cp", "--reflink=never", adm, copy_adm], "copy.adm")
        times["copy"].append(t1 + t2)
        for name, cmd in runs:
            remove(out)
            t, _ = timed(cmd, name)
            times[name].append(t)
    remove(copy_adt, copy_adm, out)

    med = {k: statistics.median(v) for k, v in times.items()}
    for k in ("copy", "plain", "filter"):
        print(f"{k:7s} median {med[k]:.3f} s   (min {min(times[k]):.3f}, max {max(times[k]):.3f})")
    remove(out)
    rss_plain = peak_memory(plain_cmd)
    remove(out)
    rss_filter = peak_memory(filter_cmd)
    remove(out)
    print(f"plain:  {args.records / med['plain'] / 1e6:.2f} M records/s; peak memory plain {rss_plain / 1024:.1f} MiB, "
          f"filter {rss_filter / 1024:.1f} MiB")
    print(f"ratio plain / copy   = {med['plain'] / med['copy']:.2f}   (target: at most 10)")
    print(f"ratio filter / plain = {med['filter'] / med['plain']:.2f}   (target: at most 0.6)")
    # CPU time (user + system) tells what the programs cost when other work shares the machine.
    if args.baseline:
        for k in ("base plain", "base filter"):
            print(f"{k:11s} median {med[k]:.3f} s   (min {min(times[k]):.3f}, max {max(times[k]):.3f})")
        print(f"ratio plain / baseline plain   = {med['plain'] / med['base plain']:.3f}")
        print(f"ratio filter / baseline filter = {med['filter'] / med['base filter']:.3f}")
    if args.formats:
        for f in FORMATS:
            print(f"{f:10s} median {med[f]:.3f} s   (min {min(times[f]):.3f}, max {max(times[f]):.3f})   "
                  f"ratio to plain {med[f] / med['plain']:.2f}   (target: at most 1.25); CPU time ratio "
                  f"{statistics.median(CPU[f]) / statistics.median(CPU['plain']):.2f}")
    if args.pgdbf:
        print(f"pgdbf   median {med['pgdbf']:.3f} s   (min {min(times['pgdbf']):.3f}, max {max(times['pgdbf']):.3f}); "
              f"ratio plain / pgdbf = {med['plain'] / med['pgdbf']:.3f}, CPU time ratio "
              f"{statistics.median(CPU['plain']) / statistics.median(CPU['pgdbf']):.3f}")
    cpu = {k: statistics.median(v) for k, v in CPU.items()}
    cpu_copy = [a + b for a, b in zip(CPU["copy.adt"], CPU["copy.adm"])]
    cpu["copy"] = statistics.median(cpu_copy)
    print(f"cpu     median copy {cpu['copy']:.3f} s, plain {cpu['plain']:.3f} s, filter {cpu['filter']:.3f} s; "
          f"plain {cpu['plain'] * 1e9 / args.records:.0f} ns a record")

    if args.folder:
        folder_bench(quillex, generator, args)
    if args.threads:
        threads_bench(quillex, adt, args)
    if args.parquet:
        parquet_bench(quillex, adt, args)

    if args.memory:
        big = table(generator, args.work, args.records * 4)
        big_plain = [quillex, big, out, "/h"] + args.extra
        rss_small = max(rss_plain, rss_filter)
        remove(out)
        rss_big = max(peak_memory(big_plain), peak_memory(big_plain + [FILTER]))
        remove(out)
        print(f"peak memory: {rss_small / 1024:.2f} MiB at {args.records} records, "
              f"{rss_big / 1024:.2f} MiB at {args.records * 4} records, "
              f"difference {(rss_big - rss_small) / 1024:.2f} MiB (target: within 1 MiB, below 32 MiB)")


if __name__ == "__main__":
    main()
