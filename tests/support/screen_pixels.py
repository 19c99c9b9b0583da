"""The pixels of a screenshot for the window tests under wine (written by
skt_screenshot in wine_program.sh as 8-bit PPM): the screen read once, the
main window's client area found by its light-blue controls band, and its
pixels by client coordinates, so each test states only what it expects where."""
import sys

LIGHT_BLUE = (153, 204, 255)


class Screen:
    def __init__(self, name):
        data = open(name, 'rb').read()
        # P6 header: magic, width, height, maxval, then RGB bytes.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos+1].isspace(): pos += 1
            if data[pos:pos+1] == b'#':
                while data[pos:pos+1] != b'\n': pos += 1
                continue
            start = pos
            while not data[pos:pos+1].isspace(): pos += 1
            fields.append(data[start:pos])
        pos += 1
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos:]
        self.origin = self._client_origin()

    def _client_origin(self):
        # The first light-blue row is y 112 of the client area.
        for y in range(self.height):
            row = self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
            i = row.find(bytes(LIGHT_BLUE))
            while i >= 0 and i % 3 != 0:
                i = row.find(bytes(LIGHT_BLUE), i + 1)
            if i >= 0:
                return i // 3, y - 112
        sys.exit("no light-blue controls band on the screen")

    def at(self, x, y):
        """The pixel at client coordinates."""
        i = ((self.origin[1] + y) * self.width + self.origin[0] + x) * 3
        return tuple(self.pixels[i:i+3])

    def region(self, x, y, w, h):
        """The pixels of a client rectangle, row by row."""
        return [self.at(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w)]
