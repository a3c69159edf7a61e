"""Running a command as an ordinary user in the script checks."""
import os
import shutil


def as_ordinary_user(test):
    """The command prefix that runs a command as nobody when the check runs
    as the superuser (who writes anywhere and installs packages), else none;
    skips `test` when the superuser has no setpriv."""
    if os.geteuid() != 0:
        return []
    if not shutil.which("setpriv"):
        test.skipTest("running as the superuser without setpriv")
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
