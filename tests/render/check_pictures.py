# SPDX-License-Identifier: GPL-3.0-or-later
"""Opens pictures with Pillow, as an ordinary program would, and checks them.

    check_pictures.py LIST

LIST holds a line "FILE WIDTH HEIGHT" for each picture. Each is opened and
decoded whole; a picture Pillow cannot read, or of another size, is named on
a "problem: ..." line. Prints how many were read; exits 1 when there is a
problem.
"""

import sys

from PIL import Image


def main(list_path):
    problems = []
    read = 0
    with open(list_path, encoding="utf-8") as pictures:
        for line in pictures:
            path, width, height = line.rstrip("\n").rsplit(" ", 2)
            try:
                with Image.open(path) as picture:
                    picture.load()
                    size = picture.size
            except Exception as error:  # Pillow's own words, whatever they are
                problems.append(f"problem: {path}: {error}")
                continue
            if size != (int(width), int(height)):
                problems.append(f"problem: {path}: {size[0]} x {size[1]}, not {width} x {height}")
            read += 1
    print(f"{read} pictures read")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
