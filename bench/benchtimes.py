"""Timing helpers shared by the side-by-side scripts of bench/: the best of several
runs of a Python callable, and the best time of each velk_bench case. The machine
may be shared, so every time is a minimum over runs."""
import json
import subprocess
import time


def best(fn, reps=5):
    t = float('inf')
    for _ in range(reps):
        t0 = time.perf_counter()
        fn()
        t = min(t, time.perf_counter() - t0)
    return t


def velk_times(binary, pattern, reps, env=None, key='run_name', extra=(), check=True):
    """Seconds per iteration of each velk_bench case matching pattern, the best of
    reps repetitions, by the case's run name (or its label, or what key makes of
    the case's record when it is a function)."""
    r = subprocess.run([binary, '--benchmark_filter=' + pattern, '--benchmark_format=json',
                        '--benchmark_repetitions=%d' % reps, *extra],
                       capture_output=True, text=True, check=check, env=env)
    out = {}
    for b in json.loads(r.stdout)['benchmarks']:
        if b.get('run_type') == 'aggregate':
            continue
        unit = {'ms': 1e-3, 'us': 1e-6, 'ns': 1e-9}[b['time_unit']]
        k = key(b) if callable(key) else b[key]
        out[k] = min(out.get(k, float('inf')), b['real_time'] * unit)
    return out


def best_rounds(fns, rounds=5, slow=None):
    """The best time of each callable of the dict fns over rounds in which each runs
    once, in turn, so that a change of load falls on every case alike. A callable
    that returns a number reports it as its time (inf for a run that failed); one
    that took slow seconds or more is not run again."""
    out = {k: float('inf') for k in fns}
    done = set()
    for _ in range(rounds):
        for k, fn in fns.items():
            if k in done:
                continue
            t0 = time.perf_counter()
            r = fn()
            t = time.perf_counter() - t0 if r is None else r
            out[k] = min(out[k], t)
            if slow is not None and t >= slow:
                done.add(k)
    return out
