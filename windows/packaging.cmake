# The zip for Windows users: vistrel-<version>-windows-x64.zip.
