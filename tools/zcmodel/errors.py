"""A refusal: the one line the generator prints instead of writing a model."""


class Refusal(Exception):
    pass


def refuse(msg):
    raise Refusal(msg)
