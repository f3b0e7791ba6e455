#!/usr/bin/python3
"""An X display in front of another that turns its first connections down.

Usage: xgate.py TO REFUSE NUMBER-FILE
Listens as the first free display number from 200 on (its abstract socket,
where X clients look first), writes that number to NUMBER-FILE, closes the
first REFUSE connections as soon as they come (as a busy server sometimes
does) and relays every later one to display :TO. Runs until killed.
"""
import os
import socket
import sys
import threading


def relay(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def main():
    to, refuse, number_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    n = 200
    while True:
        try:
            srv.bind("\0/tmp/.X11-unix/X%d" % n)
            break
        except OSError:
            n += 1
    srv.listen(16)
    with open(number_file + ".tmp", "w") as f:
        f.write("%d\n" % n)
    os.rename(number_file + ".tmp", number_file)
    while True:
        c, _ = srv.accept()
        if refuse > 0:
            refuse -= 1
            c.close()
            continue
        up = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        up.connect("\0/tmp/.X11-unix/X" + to)
        threading.Thread(target=relay, args=(c, up), daemon=True).start()
        threading.Thread(target=relay, args=(up, c), daemon=True).start()


main()
