#!/usr/bin/env python3
"""A loopback stand-in for the library web service, for the library tests.

It speaks the service's protocol: a POST to /connect_2022/v1.py carries the form fields crc1 (the base64url MD5
digest of the request text) and data2 (the base64url zlib stream of the request text and one zero byte); a reply
is one ignored character, the base64url zlib stream of the reply text, a line feed and the base64url MD5 digest of
the reply text, whose first line is "OK", "HOLD" or "Error". Sound files are served by GET with a Content-Length.

Faults for an action (or a download's path): "silent" (never answers), "trickle" (one byte every "trickle_ms"),
"redirect" (to a given address, status "redirect_code"; an action only from the service's address), "oversize" (a body of so many bytes, its length announced
unless "announce_size" is false). "trickle_downloads" trickles every download (20000 zero bytes when the
scenario lists no content for it).

What it answers comes from a JSON scenario file that it reads again for every request, so a test can change it
between requests; every request is appended to a JSON-lines log, decoded, with its keys in the order they came.

    loopback_server.py --config SCENARIO.json --log LOG.jsonl --ready PORTFILE
"""

import argparse
import base64
import hashlib
import json
import os
import sys
import threading
import time
import urllib.parse
import zlib
from collections import OrderedDict
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ENDPOINT = "/connect_2022/v1.py"
LOCK = threading.Lock()


def b64url_encode(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).decode("ascii").rstrip("=")


def b64url_decode(text: str) -> bytes:
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def reply_body(status: str, payload: str, corrupt_digest=False) -> bytes:
    text = (status + "\n" + payload).encode("utf-8")
    digest = hashlib.md5(text).digest()
    if corrupt_digest:
        digest = bytes([digest[0] ^ 0xFF]) + digest[1:]
    return ("x" + b64url_encode(zlib.compress(text, 9)) + "\n" + b64url_encode(digest)).encode("ascii")


class State:
    def __init__(self, config_path, log_path):
        self.config_path = config_path
        self.log_path = log_path
        self.counts = {}
        self.holds = {}

    def config(self):
        try:
            with open(self.config_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def log(self, entry):
        with LOCK:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # quiet
        pass

    def send(self, code, body: bytes, length=None):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def stay_silent(self):
        """Accepts the request and never answers (bounded, so a forgotten connection cannot hold the server)."""
        end = time.monotonic() + 120
        while time.monotonic() < end:
            time.sleep(0.1)
        self.close_connection = True

    def trickle(self, body: bytes, interval_ms):
        """Announces the whole body, then sends it one byte at a time."""
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        try:
            for i in range(len(body)):
                self.wfile.write(body[i : i + 1])
                self.wfile.flush()
                time.sleep(interval_ms / 1000.0)
        except OSError:
            pass
        self.close_connection = True

    def redirect(self, location, code):
        self.send_response(code)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True

    def oversize(self, size, announce):
        """A body of `size` bytes, with or without its length announced (then it ends with the connection)."""
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        if announce:
            self.send_header("Content-Length", str(size))
        self.send_header("Connection", "close")
        self.end_headers()
        chunk = b"A" * 65536
        try:
            left = size
            while left > 0:
                self.wfile.write(chunk[: min(left, len(chunk))])
                left -= len(chunk)
            self.wfile.flush()
        except OSError:
            pass
        self.close_connection = True

    def misbehave(self, config, key):
        """The faults a scenario asks for, for an action or a download path; true when one answered. An action is
        redirected only from the service's own address."""
        if key in config.get("silent", []):
            self.stay_silent()
            return True
        if key in config.get("redirect", {}) and (self.command == "GET" or self.path == ENDPOINT):
            self.redirect(config["redirect"][key], config.get("redirect_code", 302))
            return True
        if key in config.get("oversize", {}):
            self.oversize(config["oversize"][key], config.get("announce_size", True))
            return True
        return False

    def do_GET(self):
        state: State = self.server.state
        config = state.config()
        path = urllib.parse.unquote(urllib.parse.urlparse(self.path).path)
        state.log({"method": "GET", "path": path})
        if self.misbehave(config, path):
            return
        if not path.startswith("/dl/"):
            self.send(404, b"")
            return
        content = config.get("downloads", {}).get(path[4:])
        trickled = path in config.get("trickle", []) or config.get("trickle_downloads", False)
        if content is None and not trickled:
            self.send(404, b"")
            return
        data = base64.b64decode(content) if content is not None else bytes(20000)
        if trickled:
            self.trickle(data, config.get("trickle_ms", 300))
            return
        if config.get("short_downloads"):
            # Announces the whole length but delivers less: a transfer cut short.
            self.send(200, data[: len(data) // 2], length=len(data))
            return
        self.send(200, data)

    def do_POST(self):
        state: State = self.server.state
        config = state.config()
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length).decode("ascii", "replace")
        pairs = urllib.parse.parse_qsl(raw, keep_blank_values=True)
        entry = {"method": "POST", "path": self.path, "fields": [k for k, _ in pairs]}
        fields = dict(pairs)
        try:
            stream = zlib.decompress(b64url_decode(fields.get("data2", "")))
            text = stream[:-1] if stream.endswith(b"\0") else stream
            entry["zero_byte"] = stream.endswith(b"\0")
            entry["digest_ok"] = hashlib.md5(text).digest() == b64url_decode(fields.get("crc1", ""))
            request = json.loads(text.decode("utf-8"), object_pairs_hook=OrderedDict)
            entry["keys"] = list(request.keys())
            entry["request"] = request
            entry["text"] = text.decode("utf-8")
        except Exception as error:  # a request the service cannot read
            entry["error"] = str(error)
            state.log(entry)
            self.send(200, reply_body("Error", "unreadable request"))
            return
        state.log(entry)
        action = request.get("action", "")
        with LOCK:
            state.counts[action] = state.counts.get(action, 0) + 1
            count = state.counts[action]

        if action in config.get("die_on", []):
            os._exit(0)  # the service goes away in the middle of a pass
        if self.misbehave(config, action):
            return
        if action in config.get("trickle", []):
            self.trickle(reply_body("OK", self.answer(action, request, config)), config.get("trickle_ms", 300))
            return
        if action in config.get("cut_short", []):
            body = reply_body("OK", "cut")
            self.send(200, body[: len(body) // 3], length=len(body))
            return
        if config.get("corrupt_digest"):
            self.send(200, reply_body("OK", "", corrupt_digest=True))
            return
        # "hold": {action: n} answers the first request of the action with n waiting replies, each naming the id
        # that the next poll ("get_request") must carry.
        if action == "get_request":
            pending = state.holds.pop(request.get("request_id", ""), None)
            if pending is None:
                self.send(200, reply_body("Error", "unknown request id"))
                return
            original, original_request, remaining = pending
            if remaining > 0:
                request_id = request["request_id"] + "+"
                state.holds[request_id] = (original, original_request, remaining - 1)
                self.send(200, reply_body("HOLD", request_id))
                return
            action, request = original, original_request
        elif count == 1 and config.get("hold", {}).get(action, 0) > 0:
            request_id = "%s-%d" % (action, count)
            state.holds[request_id] = (action, request, config["hold"][action] - 1)
            self.send(200, reply_body("HOLD", request_id))
            return

        error = config.get("error", {}).get(action)
        if error is not None:
            self.send(200, reply_body("Error", error))
            return
        self.send(200, reply_body("OK", self.answer(action, request, config)))

    def answer(self, action, request, config):
        if action == "get_username":
            return config.get("username", "Unknown")
        if action == "check_for_update":
            return config.get("update", "")
        if action == "queue":
            return ""
        if action == "get_db":
            if "db_file" in config:
                with open(config["db_file"], encoding="utf-8") as f:
                    return f.read()
            return config.get("db", "")
        if action == "get_files":
            files = config.get("files", {})
            if "files_file" in config:
                with open(config["files_file"], encoding="utf-8") as f:
                    files = json.load(f)
            hashes = [h for h in request.get("file_hashes", "").split(",") if h]
            return "\n".join(files.get(h, "") for h in hashes)
        if action == "get_file":
            key = request.get("kind", "") + "|" + request.get("path", "")
            urls = config.get("file_urls", {})
            if key in urls:
                return urls[key]
            host, port = self.server.server_address[:2]
            return "http://%s:%d/dl/%s" % (host, port, urllib.parse.quote(request.get("path", "")))
        return ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready", required=True)
    arguments = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(arguments.config, arguments.log)
    temporary = arguments.ready + ".tmp"
    with open(temporary, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(temporary, arguments.ready)
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
