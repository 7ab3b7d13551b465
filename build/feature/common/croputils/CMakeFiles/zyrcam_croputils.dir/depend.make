# Empty dependencies file for zyrcam_croputils.
# This may be replaced when dependencies are built.
