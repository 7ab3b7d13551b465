"""The fleet command on a LocalCluster (127.0.0.1, stopped by each test): over a generated fleet of
captures and bugreports it gives the events, the inputs and the summary that croputil log --json
gives over the same files in one process, whatever the number of workers; inputs that cannot be
read, and a worker that dies, are reported without losing the others."""

import csv
import json
import os
import pathlib
import subprocess
import sys
import time

import pytest

from zyrcam_croputils import fleet

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import fleet_corpus  # type: ignore[import]  # noqa: E402

pytest.importorskip("distributed")

TIMEOUT = 120  # seconds for a whole run; a stuck cluster fails the test instead of hanging it


def croputil():
    path = os.environ.get("ZYRCAM_CROPUTIL")
    if not path:
        pytest.skip("ZYRCAM_CROPUTIL (the croputil tool) is not set: ctest sets it")
    return path


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    folder = tmp_path_factory.mktemp("fleet") / "reports"
    paths = fleet_corpus.make_fleet(str(folder), 210, seed=7, filler=60)
    # More than the summary's 1000 groups of operation, sensor and mode, over three inputs.
    for part in range(3):
        with open(folder / f"sensors-{part}.txt", "w") as f:
            for sensor in range(400 * part, 400 * part + 450):
                f.write(f"zyrcam-croputils W 12-23 22:50:{part:02d}  70{part}  70{part} "
                        f"[refineCropFromSensorMaxSize] sensorId:{sensor} sensorMode:{sensor % 7}  "
                        "crop > maxSize crop: {0,0-4000x3000} maxSize:1920x1080\n")
    return folder, paths


def run(arguments, capfd=None):
    status = fleet.main([*map(str, arguments), "--timeout", "60"])
    return status


def read_out(out):
    events = [json.loads(line) for line in open(out / "events.jsonl")]
    inputs = [json.loads(line) for line in open(out / "inputs.jsonl")]
    with open(out / "failures.csv") as f:
        failures = list(csv.DictReader(f))
    with open(out / "devices.csv") as f:
        devices = list(csv.DictReader(f))
    return events, json.load(open(out / "summary.json")), inputs, failures, devices


def local_cluster(workers):
    from distributed import Client

    cluster = fleet.local_cluster(workers)
    return cluster, Client(cluster, timeout=60)


# --workers: a LocalCluster of the command's own; --scheduler: one that is already running.
@pytest.mark.parametrize("workers, scheduler", [(2, False), (4, False), (3, True)])
def test_fleet_equals_croputil_log_over_the_same_files(corpus, tmp_path, workers, scheduler, capfd):
    folder, _ = corpus
    out = tmp_path / "out"
    if scheduler:
        cluster, client = local_cluster(workers)
        with cluster, client:
            assert run([folder, "--scheduler", cluster.scheduler_address, "--out", out]) == fleet.EXIT_USAGE
            # The inputs were read on that cluster, not on one the command made.
            assert "croputil-log" in cluster.scheduler.task_prefixes
    else:
        assert run([folder, "--workers", workers, "--out", out]) == fleet.EXIT_USAGE
    events, summary, inputs, failures, devices = read_out(out)
    # croputil log refuses the whole run when an input cannot be opened: it is given the others.
    opened = [row["name"] for row in inputs]
    assert len(opened) >= 200 and opened == sorted(opened, key=os.fsencode)
    one = subprocess.run([croputil(), "log", "--json", *opened], capture_output=True, timeout=TIMEOUT)
    report = json.loads(one.stdout)
    assert events == report["events"] and len(events) > 1000
    assert summary == report["summary"] and summary["otherGroups"] > 0
    assert [{k: v for k, v in row.items() if k not in ("device", "build")} for row in inputs] == [
        i for i in report["inputs"]]
    # Failures: each input croputil log reports an error for (cut text and gzip, hostile files),
    # with its reason and the events read before it, and any input the reader refused outright.
    cut = {i["name"]: i["error"] for i in report["inputs"] if i["error"]}
    assert any("gzip data ends" in e for e in cut.values())
    assert {f["input"]: f["input"] + ": " + f["reason"] for f in failures if f["input"] in cut} == cut
    reasons = {f["input"]: f["reason"] for f in failures}
    hostile = [n for n in opened if "hostile" in n]
    assert hostile and all(n in reasons for n in hostile if n.endswith(".zip"))
    assert any("zip" in reasons[n] for n in hostile if n.endswith(".zip"))
    # The per-device table adds up to the summary; devices come from the bugreports' headers.
    assert sum(int(d["events"]) for d in devices) == summary["events"]
    assert sum(int(d["fatal_requests"]) for d in devices) == summary["fatalCount"]
    assert {d["device"] for d in devices} == {d for d, _ in fleet_corpus.DEVICES} | {"-"}
    by_device = sum(e["operation"] == "fit-max" and "bugreport-onyx" in e["input"] for e in events)
    onyx = [d for d in devices if d["device"] == "onyx"]
    assert sum(int(v) for d in onyx for k, v in d.items() if k.startswith("fit-max/")) == by_device
    # Not a terminal: the final line alone.
    err = capfd.readouterr().err.strip().splitlines()
    assert len(err) == 1 and err[0].startswith(f"fleet: {len(opened)} inputs, {len(opened) - len(reasons)} read in full")


def test_a_worker_that_dies_is_retried_then_reported(corpus, tmp_path, monkeypatch):
    folder, _ = corpus
    inputs = fleet.expand_inputs([str(folder / "day1")])[:20]
    # The doomed input kills each worker that reads it. The unlucky one kills the first three: as
    # an input does that stood beside the doomed one on each worker it killed.
    doomed, unlucky = inputs[3], inputs[7]
    reads = tmp_path / "unlucky-reads"
    # The inputs after the unlucky one wait for its last read; most of them are held on disk.
    monkeypatch.setattr(fleet._InOrder, "MEMORY_RESULTS", 2)

    def reader(path, options):
        if path == unlucky:
            with open(reads, "a") as f:
                f.write("read\n")
            if len(open(reads).readlines()) <= 1 + fleet.ALLOWED_FAILURES:
                os._exit(9)
        if path == doomed:
            os._exit(9)
        return fleet.read_input(path, options)

    cluster, client = local_cluster(2)
    with cluster, client:
        status, outputs = fleet.run_fleet(inputs, str(tmp_path / "out"), client, {}, reader=reader,
                                          timeout=TIMEOUT)
    assert status == fleet.EXIT_USAGE
    died = [f for f in outputs.failures if "KilledWorker" in f["reason"]]
    assert [f["input"] for f in died] == [doomed] and "worker reading it died" in died[0]["reason"]
    assert [row["name"] for row in outputs.inputs] == [p for p in inputs if p != doomed], outputs.failures
    assert len(open(reads).readlines()) == 2 + fleet.ALLOWED_FAILURES


def test_a_task_still_running_at_the_deadline_is_a_failure(corpus, tmp_path):
    folder, _ = corpus
    inputs = fleet.expand_inputs([str(folder / "day1")])[:4]
    cluster, client = local_cluster(2)
    with cluster, client:
        with pytest.raises(TimeoutError, match="not all read in 3 s"):
            fleet.run_fleet(inputs, str(tmp_path), client, {}, timeout=3,
                            reader=lambda path, options: time.sleep(8 * (path == inputs[0])) or
                            fleet.read_input(path, options))
    late = [json.loads(line) for line in open(tmp_path / "inputs.jsonl")]
    assert [i["name"] for i in late] == inputs[1:4]
    with open(tmp_path / "failures.csv") as f:
        late_failures = {r["input"]: r["reason"] for r in csv.DictReader(f)}
    assert "Cancelled" in late_failures[inputs[0]]


@pytest.mark.parametrize("arguments, status, message", [
    (["--operation", "sideways"], fleet.EXIT_USAGE, "sideways"),
    (["--workers", "0"], fleet.EXIT_USAGE, "--workers 0"),
    (["--scheduler", "tcp://127.0.0.1:9"], fleet.EXIT_CANNOT_RUN, "cannot reach the scheduler"),
])
def test_arguments_and_a_scheduler_that_is_not_there(corpus, tmp_path, capfd, arguments, status,
                                                     message):
    folder, paths = corpus
    assert fleet.main([paths[0], "--out", str(tmp_path), "--timeout", "2", *arguments]) == status
    assert message in capfd.readouterr().err


def test_help_names_the_exit_statuses(capsys):
    assert fleet.main(["--help"]) == fleet.EXIT_OK
    text = capsys.readouterr().out
    for line in ("0  every input was read", "2  a bad argument, or an input could not be read",
                 "4  the command could not run"):
        assert line in text


def test_a_terminal_sees_a_progress_bar(corpus, tmp_path):
    import pty

    folder, _ = corpus
    inputs = fleet.expand_inputs([str(folder / "day1")])[:6]
    terminal, command_side = pty.openpty()
    command = subprocess.Popen([sys.executable, "-m", "zyrcam_croputils.fleet", *inputs,
                                "--workers", "1", "--out", str(tmp_path)],
                               stdout=subprocess.DEVNULL, stderr=command_side)
    os.close(command_side)
    shown = b""
    while True:
        try:
            chunk = os.read(terminal, 65536)
        except OSError:  # the command closed its side
            break
        if not chunk:
            break
        shown += chunk
    os.close(terminal)
    assert command.wait(timeout=TIMEOUT) in (fleet.EXIT_OK, fleet.EXIT_USAGE)
    events = len(open(tmp_path / "events.jsonl").readlines())
    failed = len(open(tmp_path / "failures.csv").readlines()) - 1
    # The bar's last state: every input done, the events found and the failures; then the line.
    text = shown.decode("utf-8", "replace")
    states = [part for part in text.split("\r") if " failed]" in part]
    assert states and "6/6" in states[-1], text
    assert f"{events} events, {failed} failed" in states[-1], text
    assert text.rstrip().endswith(f"{events} events -> {tmp_path}"), text


def test_results_of_a_batch_with_a_failed_task_are_fetched_one_by_one():
    # As Dask hands them back: a gather that raises for one task fails the batch, and each task's
    # own result or exception is then fetched alone.
    class Future:
        def __init__(self, value):
            self.value, self.released = value, False

        def result(self):
            if isinstance(self.value, Exception):
                raise self.value
            return self.value

        def release(self):
            self.released = True

    class Client:
        def gather(self, futures):
            return [f.result() for f in futures]

    died = RuntimeError("the worker died")
    futures = [Future({"input": "a"}), Future(died), Future({"input": "c"})]
    assert fleet._results(Client(), futures) == [{"input": "a"}, died, {"input": "c"}]
    assert all(f.released for f in futures)
    assert fleet._results(Client(), futures[:1]) == [{"input": "a"}]


def test_inputs_as_folders_files_and_patterns(tmp_path):
    for name in ("b/2.txt", "b/a/1.txt", "c.gz", "d.txt"):
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text("")
    found = fleet.expand_inputs([str(tmp_path / "b"), str(tmp_path / "*.txt"), str(tmp_path / "c.gz"),
                                 str(tmp_path / "none-*.txt")])
    assert [os.path.relpath(p, tmp_path) for p in found] == [
        "b/2.txt", "b/a/1.txt", "d.txt", "c.gz", "none-*.txt"]


@pytest.mark.parametrize("name, header, device", [
    ("bugreport-sable-ZQ1A.240105.002-2024-03-02.txt", "", ("sable", "ZQ1A.240105.002")),
    ("report.txt", "Build: ZQ9.1.2\nBuild fingerprint: 'zyrcam/p/onyx:14/ZQ9.1.2/1:user/k'\n",
     ("onyx", "ZQ9.1.2")),
    ("logcat.txt", "12-23 22:50:12.000  1  1 I tag: hello\n", (None, None)),
])
def test_device_and_build(tmp_path, name, header, device):
    (tmp_path / name).write_text(header)
    assert fleet.device_of(str(tmp_path / name)) == device
