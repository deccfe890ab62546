#!/usr/bin/python3
"""FTP server for the FTP client tests: serves ROOT on 127.0.0.1 at a port the kernel picks.

Usage: ftp_server.py ROOT USER PASSWORD [nomlsd] [masquerade]
Prints "ready PORT" once it accepts connections. With "nomlsd" the server offers no MLSD, so
the client lists with LIST; with "masquerade" its passive replies name another address.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0  # a refused login is answered at once
    Handler.masquerade_address = "192.0.2.1" if "masquerade" in sys.argv[4:] else None
    if "nomlsd" in sys.argv[4:]:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("ready", server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
