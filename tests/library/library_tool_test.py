#!/usr/bin/env python3
"""kestrelon_library against the loopback library service, in a scratch home.

    library_tool_test.py KESTRELON_LIBRARY LOOPBACK_SERVER

A sync whose sound file the service lacks fails with the system's text and a non-zero exit; a sync with nothing to
fetch prints its status lines from start to end; "list --search" finds factory presets; "check-update" prints the
service's message once and does not ask again at once. "--config DIR" keeps the library in DIR: the scratch home the
tool runs with stays empty.
"""

import json
import os
import subprocess
import sys
import tempfile
import time


def main():
    tool, server_script = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="kestrelon-library-tool-") as work, \
            tempfile.TemporaryDirectory(prefix="kestrelon-library-tool-home-") as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
        env.pop("XDG_CONFIG_HOME", None)
        scenario = os.path.join(work, "scenario.json")
        log = os.path.join(work, "log.jsonl")
        ready = os.path.join(work, "port")

        def write(content):
            with open(scenario + ".tmp", "w") as f:
                json.dump(content, f)
            os.replace(scenario + ".tmp", scenario)

        write({"username": "Tool User", "update": "Version 3.7 is out"})
        server = subprocess.Popen([sys.executable, server_script, "--config", scenario, "--log", log, "--ready", ready])
        try:
            for _ in range(3000):
                if os.path.exists(ready):
                    break
                time.sleep(0.01)
            with open(ready) as f:
                endpoint = "http://127.0.0.1:%s/connect_2022/v1.py" % f.read().strip()
            config = os.path.join(work, "config")

            def run(*arguments):
                result = subprocess.run([tool, *arguments, "--config", config], env=env, capture_output=True,
                                        text=True, timeout=600)
                errors = "\n".join(l for l in result.stderr.splitlines() if not l.startswith("ALSA"))
                return result.returncode, result.stdout, errors

            code, out, errors = run("sync", "--server", endpoint)
            assert code != 0, out
            assert "The requested file was not found on the server." in errors, errors
            assert out.splitlines()[-1] == "\t0.00\t0", out

            code, out, errors = run("list", "--search", "Gate")
            assert code == 0, errors
            names = [line.split("\t")[1] for line in out.splitlines()]
            assert "Sixteenth Gate" in names and all("Gate" in n for n in names), names

            code, out, errors = run("check-update", "--server", endpoint)
            assert code == 0 and out.strip() == "Version 3.7 is out", (code, out, errors)
            code, out, errors = run("check-update", "--server", endpoint)
            assert code == 0 and out.startswith("not due"), (code, out, errors)

            with open(log) as f:
                actions = [json.loads(l).get("request", {}).get("action") for l in f if l.strip()]
            assert actions.count("check_for_update") == 1, actions
            assert actions[0] == "get_file", actions

            # The library and its data files went to DIR; nothing at all to the home folder.
            brellinox = os.path.join(config, "Brellinox")
            assert any(os.path.isfile(os.path.join(brellinox, d, "presets.db")) for d in os.listdir(brellinox)), \
                os.listdir(brellinox)
            left = [os.path.join(d, f) for d, _, files in os.walk(home) for f in files + _]
            assert not left, left
        finally:
            server.kill()
            server.wait()
    print("ok")


if __name__ == "__main__":
    main()
