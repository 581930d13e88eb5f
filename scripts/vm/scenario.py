"""A caller run made of scenarios: the steps of each between two sync points,
with what happens on the recorder before them and the checks after them."""


def results_of(res):
    return [kv.get("result") for _, kv in res]


class Scenario:
    def __init__(self, dev):
        self.dev, self.steps, self.handlers, self.marks = dev, [], {}, {}

    def add(self, name, steps, before=None, after=None):
        """`before()` runs when the caller reaches the scenario; `after(results,
        mark)` when it has done its steps, with their results and the
        recorder's log length at the start."""
        def start(results):
            self.marks[name] = (len(results), len(self.dev.log()))
            if before:
                before()

        def end(results):
            first, _ = self.marks.get(name, (len(results), 0))
            if after:
                after(results[first + 1:], self.marks[name][1])

        self.handlers[name] = start
        self.handlers[name + "-end"] = end
        self.steps += ["sync=" + name] + steps + ["sync=" + name + "-end"]
