"""Medians with their range, and the table they are printed in."""

import statistics


def summary(values, digits=2):
    """'median (min-max)' of the values, or '-' when there are none."""
    values = [value for value in values if value is not None]
    if not values:
        return "-"
    median = f"{statistics.median(values):.{digits}f}"
    if len(values) == 1:
        return median
    return f"{median} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def ratios(numerators, denominators):
    """Round by round: each run of one program against the run of the other in the same round."""
    return [a / b if a is not None and b else None for a, b in zip(numerators, denominators)]


def render(header, rows):
    """A plain text table: a header row, then rows of a label followed by cells."""
    widths = [max(len(str(row[column])) for row in [header] + rows)
              for column in range(len(header))]
    lines = []
    for row in [header] + rows:
        lines.append("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
    return "\n".join(lines)


def rendering_line(rendering):
    """The rendering variables each program's web process started with, as one line."""
    return "Rendering seen in each web process: " + "; ".join(
        f"{name} " + (", ".join(f"{variable}={value}" for variable, value in variables.items()
                                if value) or "engine defaults")
        for name, variables in rendering.items())
